#include "cli/PosixSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "link/PortMap.h"

namespace ruva::cli {

namespace {

speed_t SpeedOf(int baud) {
  switch (baud) {
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B38400;
  }
}

}  // namespace

TPosixSerialPort::~TPosixSerialPort() { Close(); }

bool TPosixSerialPort::Open(const std::string& device,
                            const ruva::link::TSerialSettings& settings) {
  if (IsOpen()) return true;
  m_failure.clear();
  // The windows' lock first, as QSerialPort takes it, then the device.
  if (const auto refused = m_lock.Acquire(device)) {
    m_failure = *refused;
    return false;
  }
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    m_lock.Release();
    if (error == EBUSY)  // held exclusively (TIOCEXCL) by a program without a lock file
      m_failure = ruva::link::DescribeRefusedPort(device);
    else if (error == EMFILE || error == ENFILE)
      m_failure = ruva::link::TooManyOpenFilesText();
    else
      m_failure = std::strerror(error);
    return false;
  }
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    m_failure = "not a serial device";
    ::close(fd);
    m_lock.Release();
    return false;
  }
  // No second open while this one lasts (root passes this; the lock file holds it).
  ::ioctl(fd, TIOCEXCL);
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  if (settings.stopBits == 2) t.c_cflag |= CSTOPB;
  if (settings.parity) t.c_cflag |= PARENB;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, SpeedOf(settings.baud));
  ::cfsetospeed(&t, SpeedOf(settings.baud));
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    m_failure = std::strerror(errno);
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    m_lock.Release();
    return false;
  }
  m_fd = fd;
  m_settings = settings;
  m_dropped = 0;
  m_sinceSend = 0;
  // Opening a tty raises DTR; the link decides when it goes up.
  if (!settings.enableDtrOnOpen) SetDtr(false);
  Flush();  // bytes left from before
  return true;
}

void TPosixSerialPort::Close() {
  if (m_fd < 0) return;
  ::ioctl(m_fd, TIOCNXCL);
  ::close(m_fd);
  m_fd = -1;
  m_lock.Release();
}

void TPosixSerialPort::Flush() {
  if (IsOpen()) ::tcflush(m_fd, TCIOFLUSH);
}

bool TPosixSerialPort::ModemLine(int bit, bool on) {
  if (!IsOpen()) return false;
  return ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool TPosixSerialPort::SetDtr(bool on) { return ModemLine(TIOCM_DTR, on); }
bool TPosixSerialPort::SetRts(bool on) { return ModemLine(TIOCM_RTS, on); }

int TPosixSerialPort::Send(const std::uint8_t* data, int count) {
  if (!IsOpen()) return 0;
  m_sinceSend = 0;
  int done = 0;
  while (done < count) {
    const ssize_t n = ::write(m_fd, data + done, static_cast<std::size_t>(count - done));
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      HangUp();
      return done;
    }
    pollfd p{m_fd, POLLOUT, 0};
    if (::poll(&p, 1, m_settings.outputTimeoutMs) == 0) return -done;
  }
  return done;
}

void TPosixSerialPort::WriteOut() {
  // write() has handed every byte to the driver already; wait until it is out.
  if (IsOpen()) ::tcdrain(m_fd);
}

void TPosixSerialPort::ReadAvailable() {
  if (!IsOpen()) return;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(m_settings.inBufSize));
  // At most holdLimit per call, so that a device that never stops sending
  // cannot keep the program from its ticks and signals.
  int taken = 0;
  while (taken < m_settings.holdLimit) {
    const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
    if (n > 0) {
      taken += static_cast<int>(n);
      // The instrument answers a command with one reply: more than holdLimit
      // since the last send is dropped.
      const int kept =
          std::min(static_cast<int>(n), std::max(0, m_settings.holdLimit - m_sinceSend));
      m_sinceSend += kept;
      if (kept < n) NoteDropped(static_cast<std::uint64_t>(n - kept));
      if (kept > 0) Deliver(buffer.data(), kept);
      if (!IsOpen()) return;
      continue;
    }
    // Raw mode without a minimum count: 0 means nothing more is waiting.
    if (n == 0 || (n < 0 && errno == EAGAIN)) return;
    if (n < 0 && errno == EINTR) continue;
    HangUp();  // EIO: the device went away (a pty whose other end closed)
    return;
  }
  // Still more waiting: far more than the instrument ever sends at once.
  int queued = 0;
  if (::ioctl(m_fd, TIOCINQ, &queued) != 0 || queued <= 0) return;
  ::tcflush(m_fd, TCIFLUSH);
  NoteDropped(static_cast<std::uint64_t>(queued));
}

void TPosixSerialPort::NoteDropped(std::uint64_t count) {
  const bool first = m_dropped == 0;
  m_dropped += count;
  if (first) ReportFlood();
}

void TPosixSerialPort::HangUp() {
  if (!IsOpen()) return;
  Close();
  ReportLost();
}

std::string DeviceOfPortArgument(const std::string& port) {
  const bool com = port.size() == 4 && (port[0] | 0x20) == 'c' && (port[1] | 0x20) == 'o' &&
                   (port[2] | 0x20) == 'm';  // any case
  if (!com || port[3] < '1' || port[3] > '4') return port;
  const auto n = static_cast<std::uint8_t>(port[3] - '1');
  return ruva::link::PortDevice(n, ruva::link::kPortMapFileName)
      .value_or(ruva::link::DefaultPortDevice(n));
}

}  // namespace ruva::cli
