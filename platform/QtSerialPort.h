#pragma once
// The windows' serial port: the port of the device name given at Open, made
// by transport: a terminal device (platform/QtTtyPort.h), socket://HOST:PORT
// or rfc2217://HOST:PORT (platform/QtNetPort.h).

#include <memory>

#include "link/PortByName.h"

namespace ruva::platform {

class TQtSerialPort final : public ruva::link::TPortByName {
 public:
  // Writes out what is queued, blocking up to timeoutMs; no event loop runs.
  void WaitUntilSent(int timeoutMs);
  // Read, write and resource errors of a terminal device seen since it was
  // made (storms show here).
  int DeviceErrors() const;

 private:
  std::unique_ptr<ruva::link::ISerialPort> Make(ruva::link::ETransport transport) override;
};

}  // namespace ruva::platform
