#pragma once
// ISerialPort over a POSIX terminal device (termios): raw 8N1 at the
// settings' baud rate, no flow control, non-blocking. Received bytes are read
// by ReadAvailable, which the poll pump calls when the descriptor is readable;
// each read is one receive chunk of at most inBufSize bytes, at most
// holdLimit bytes per call, and at most holdLimit between two sends (the
// instrument answers a command with one reply). A device that sends more is
// flooding: the surplus is dropped and the flood handler raised.
//
// A device that goes away (a read fails with an I/O error, poll reports a
// hang-up) closes the port and raises the lost handler once. While open, the
// port holds the lock that the windows take (link/PortLock.h) and is set
// exclusive, so that no second program opens it meanwhile. DTR and RTS fail
// harmlessly (false) on a device without modem lines, such as a pty.

#include <string>

#include "link/PortLock.h"
#include "link/SerialPort.h"

namespace ruva::cli {

class TPosixSerialPort : public ruva::link::ISerialPort {
 public:
  ~TPosixSerialPort() override;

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
  std::uint64_t DroppedBytes() const override { return m_dropped; }

  int Fd() const { return m_fd; }
  // Reads what waits and delivers it; a dead device is reported as lost.
  void ReadAvailable();
  void HangUp();

 private:
  bool ModemLine(int bit, bool on);
  void NoteDropped(std::uint64_t count);

  int m_fd = -1;
  ruva::link::TPortLock m_lock;
  ruva::link::TSerialSettings m_settings;
  std::string m_failure;
  std::uint64_t m_dropped = 0;
  int m_sinceSend = 0;  // delivered since the last send
};

// The device of a --port argument: COM1..COM4 (any case) name the lines of
// RUVA.PORTS in the current folder, else /dev/ttyS0..3; anything else is a
// device path.
std::string DeviceOfPortArgument(const std::string& port);

}  // namespace ruva::cli
