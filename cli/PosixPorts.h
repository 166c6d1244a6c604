#pragma once
// The transports of ruva-cli's port, one class each, all polled by the poll
// pump (cli/PollPump.h): a terminal device, a raw TCP port, an RFC 2217 port.
//
// Each read of ReadAvailable is one receive chunk of at most inBufSize bytes,
// at most holdLimit bytes per call, and at most holdLimit between two sends
// (link/HeldInput.h). A device that sends more is flooding: the surplus is
// dropped and the flood handler raised. A device that goes away (an I/O
// error, a hang-up, the peer closing) closes the port and raises the lost
// handler once.

#include <memory>
#include <optional>
#include <string>

#include "link/HeldInput.h"
#include "link/NetHandshake.h"
#include "link/PortByName.h"
#include "link/PortLock.h"
#include "link/Rfc2217.h"
#include "link/SerialPort.h"

namespace ruva::cli {

// A port the poll pump drives: its descriptor, what to do when it is
// readable, and when it hung up.
class IPolledPort : public ruva::link::ISerialPort {
 public:
  virtual int Fd() const = 0;
  // Reads what waits and delivers it; a dead device is reported as lost.
  virtual void ReadAvailable() = 0;
  void HangUp() {
    if (!IsOpen()) return;
    Close();
    ReportLost();
  }
};

std::unique_ptr<IPolledPort> MakePosixPort(ruva::link::ETransport transport);

// A terminal device (termios): raw 8N1 at the settings' baud rate, no flow
// control, non-blocking. While open, the port holds the lock that the
// windows take (link/PortLock.h) and is set exclusive, so that no second
// program opens it meanwhile. DTR and RTS fail harmlessly (false) on a device
// without modem lines, such as a pty.
class TPosixTtyPort final : public IPolledPort {
 public:
  ~TPosixTtyPort() override;
  bool Open(const std::string& device, const ruva::link::TSerialSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return m_fd >= 0; }
  void Flush() override;
  bool SetDtr(bool on) override;
  bool SetRts(bool on) override;
  // Waits up to outputTimeoutMs for room while the device does not take
  // bytes; the count written, negated after a time-out, 0 when closed.
  int Send(const std::uint8_t* data, int count) override;
  void WriteOut() override;
  std::string OpenFailure() const override { return m_failure; }
  std::uint64_t DroppedBytes() const override { return m_held.Dropped() + m_flushed; }
  int Fd() const override { return m_fd; }
  void ReadAvailable() override;

 private:
  void CloseFd();
  bool ModemLine(int bit, bool on);
  void DeliverKept(const std::uint8_t* data, int count);

  int m_fd = -1;
  ruva::link::TPortLock m_lock;
  ruva::link::TSerialSettings m_settings;
  std::string m_failure;
  ruva::link::THeldInput m_held;
  std::uint64_t m_flushed = 0;  // dropped unread from the driver's queue
};

// A TCP connection to HOST:PORT, written and read without blocking the
// caller beyond the output time-out.
class TTcpStream final : public ruva::link::INetIo {
 public:
  ~TTcpStream() { Close(); }
  // Connects within the connect time limit; the reason on failure.
  bool Connect(const ruva::link::TNetPortName& name, std::string* failure);
  void Close();
  int Fd() const { return m_fd; }
  void SetOutputTimeout(int ms) { m_outputTimeoutMs = ms; }
  EWrite Write(const std::uint8_t* data, std::size_t count) override;
  int Read(std::uint8_t* data, int max) override;

 private:
  int m_fd = -1;
  int m_outputTimeoutMs = 4000;
};

// What the two network transports share: the connection, the name, the held
// input and the reason a connection ended. The RFC 2217 and the raw port
// differ in what goes on the wire.
class TPosixNetPort : public IPolledPort {
 public:
  bool Open(const std::string& device, const ruva::link::TSerialSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return m_stream.Fd() >= 0; }
  void WriteOut() override {}  // send() has handed every byte to the kernel already
  std::string OpenFailure() const override { return m_failure; }
  std::string LossReason() const override { return m_lossReason; }
  std::uint64_t DroppedBytes() const override { return m_held.Dropped(); }
  int Fd() const override { return m_stream.Fd(); }
  void ReadAvailable() override;

 protected:
  ~TPosixNetPort() override = default;
  // After the connection is up; false (with m_failure) refuses the open.
  virtual bool Begin() = 0;
  // The bytes of one read, decoded and delivered; false if the connection
  // ended meanwhile (m_lossReason set).
  virtual bool Received(const std::uint8_t* data, int count) = 0;
  void DeliverKept(const std::uint8_t* data, int count);
  // Ends the connection for a reason and reports it lost.
  void CutOff(const std::string& why);
  // What Send returns once the bytes went out (written) or did not.
  int SendBytes(int count, bool written);

  TTcpStream m_stream;
  ruva::link::TNetPortName m_name;
  ruva::link::TSerialSettings m_settings;
  ruva::link::THeldInput m_held;
  std::string m_failure;
  std::string m_lossReason;
  int m_extraMs = 0;
};

// socket://HOST:PORT: the bytes only.
class TPosixSocketPort final : public TPosixNetPort {
 public:
  void Flush() override;
  bool SetDtr(bool) override { return false; }
  bool SetRts(bool) override { return false; }
  int Send(const std::uint8_t* data, int count) override;
  int ExtraAnswerMs() const override { return IsOpen() ? m_extraMs : 0; }
  std::string OpenNote() const override;

 private:
  bool Begin() override { return true; }
  bool Received(const std::uint8_t* data, int count) override;
};

// rfc2217://HOST:PORT: the telnet COM-PORT-OPTION carries the line settings,
// DTR, RTS and the flush's purge beside the bytes.
class TPosixRfc2217Port final : public TPosixNetPort {
 public:
  void Flush() override;
  bool SetDtr(bool on) override { return ModemLine(&ruva::link::TRfc2217Client::SetDtr, on); }
  bool SetRts(bool on) override { return ModemLine(&ruva::link::TRfc2217Client::SetRts, on); }
  int Send(const std::uint8_t* data, int count) override;
  int ExtraAnswerMs() const override { return IsOpen() ? m_extraMs : 0; }
  std::string OpenNote() const override;

 private:
  bool Begin() override;
  bool Received(const std::uint8_t* data, int count) override;
  bool ModemLine(void (ruva::link::TRfc2217Client::*set)(bool), bool on);
  bool WriteClient();

  ruva::link::TRfc2217Client m_client;
  bool m_comPortRefused = false;
};

}  // namespace ruva::cli
