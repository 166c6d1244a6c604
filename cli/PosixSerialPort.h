#pragma once
// ruva-cli's serial port: the port of the device name given at Open, made by
// transport (cli/PosixPorts.h): a terminal device, socket://HOST:PORT or
// rfc2217://HOST:PORT. The poll pump (cli/PollPump.h) waits on its
// descriptor and lets it read.

#include <ostream>
#include <string>

#include "cli/PosixPorts.h"
#include "link/PortByName.h"

namespace ruva::cli {

class TPosixSerialPort final : public ruva::link::TPortByName {
 public:
  int Fd() const { return Polled() ? Polled()->Fd() : -1; }
  void ReadAvailable() {
    if (auto* p = Polled()) p->ReadAvailable();
  }
  void HangUp() {
    if (auto* p = Polled()) p->HangUp();
  }

 private:
  std::unique_ptr<ruva::link::ISerialPort> Make(ruva::link::ETransport transport) override {
    return MakePosixPort(transport);
  }
  IPolledPort* Polled() const { return static_cast<IPolledPort*>(Current()); }
};

// The device of a --port argument: COM1..COM4 (any case) name the lines of
// RUVA.PORTS in the current folder, else /dev/ttyS0..3; anything else is a
// device path. A RUVA.PORTS that cannot be used for the port (see
// link::LookUpPort) is named on err, and the default device is given.
std::string DeviceOfPortArgument(const std::string& port, std::ostream& err);

}  // namespace ruva::cli
