#pragma once
// The port of a device name: each transport is one port class, and this one
// stands for the port of the name last opened. A terminal device, a raw TCP
// port (socket://HOST:PORT) and an RFC 2217 port (rfc2217://HOST:PORT) are
// told apart by TransportOf; each program makes its own port classes in
// Make(), so that a new transport is one class and one line there.
//
// The handlers set here are the ones the transport's port raises. Between
// opens the last port stays (closed), so its failure and drop count remain
// readable.

#include <memory>
#include <string_view>

#include "link/SerialPort.h"

namespace ruva::link {

enum class ETransport : std::uint8_t { Tty, RawTcp, Rfc2217 };

// The transport a device name asks for (see link/Rfc2217.h for the network
// names); anything that is not a network name is a terminal device.
ETransport TransportOf(std::string_view device);

class TPortByName : public ISerialPort {
 public:
  ~TPortByName() override;

  bool Open(const std::string& device, const TSerialSettings& settings) override;
  EOpen BeginOpen(const std::string& device, const TSerialSettings& settings) override;
  bool Opening() const override;
  void CancelOpen() override;
  void Close() override;
  bool IsOpen() const override;
  void Flush() override;
  void DropInput() override;
  bool SetDtr(bool on) override;
  bool SetRts(bool on) override;
  int Send(const std::uint8_t* data, int count) override;
  void WriteOut() override;
  std::string OpenFailure() const override;
  std::string LossReason() const override;
  std::uint64_t DroppedBytes() const override;
  int ExtraAnswerMs() const override;
  std::string OpenNote() const override;

 protected:
  // The port of one transport, made at the open of a name that needs it.
  virtual std::unique_ptr<ISerialPort> Make(ETransport transport) = 0;
  ISerialPort* Current() const { return m_port.get(); }

 private:
  // The port of the device's transport, made anew when the transport changes.
  ISerialPort& PortFor(const std::string& device);

  std::unique_ptr<ISerialPort> m_port;
  ETransport m_transport = ETransport::Tty;
};

}  // namespace ruva::link
