#include "cli/PosixSerialPort.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/PollPump.h"
#include "link/NetPort.h"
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

int Remaining(std::int64_t deadline) {
  return static_cast<int>(std::max<std::int64_t>(0, deadline - MonotonicMs()));
}

// A connected, non-blocking TCP socket, or -1 with *failure set. Every address
// the name resolves to is tried within the one connect time limit.
int ConnectTcp(const ruva::link::TNetPortName& name, std::string* failure) {
  using namespace ruva::link;
  if (IsReservedInvalidHost(name.host)) {
    *failure = NetUnresolvedText(name, "a name under .invalid");
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(name.port);
  const int rc = ::getaddrinfo(name.host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    *failure =
        NetUnresolvedText(name, rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc));
    return -1;
  }
  const std::int64_t deadline = MonotonicMs() + kNetConnectTimeoutMs;
  int lastError = ECONNREFUSED;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    const int s =
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) {
      lastError = errno;
      continue;
    }
    int error = 0;
    if (::connect(s, a->ai_addr, a->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        pollfd p{s, POLLOUT, 0};
        int n = 0;
        do n = ::poll(&p, 1, Remaining(deadline));
        while (n < 0 && errno == EINTR && Remaining(deadline) > 0);
        socklen_t len = sizeof error;
        if (n <= 0)
          error = ETIMEDOUT;
        else if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
          error = errno;
      }
    }
    if (error == 0) {
      fd = s;
    } else {
      lastError = error;
      ::close(s);
      if (error == ETIMEDOUT) break;  // the time limit is spent
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    if (lastError == ECONNREFUSED)
      *failure = NetNothingListensText(name);
    else if (lastError == ETIMEDOUT)
      *failure = NetNoAnswerText(name);
    else if (lastError == EMFILE || lastError == ENFILE)
      *failure = TooManyOpenFilesText();
    else
      *failure = NetEndText(name) + ": " + std::strerror(lastError);
    return -1;
  }
  const int one = 1;
  // Single command bytes must not wait for Nagle's algorithm.
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

TPosixSerialPort::~TPosixSerialPort() { Close(); }

bool TPosixSerialPort::OpenNet(const std::string& device,
                               const ruva::link::TSerialSettings& settings) {
  using namespace ruva::link;
  std::string why;
  const auto name = ParseNetPortName(device, &why);
  if (!name) {
    m_failure = NetBadNameText(why);
    return false;
  }
  const int fd = ConnectTcp(*name, &m_failure);
  if (fd < 0) return false;
  m_fd = fd;
  m_net = name;
  m_settings = settings;
  m_dropped = 0;
  m_sinceSend = 0;
  m_comPortRefused = false;
  m_client = TRfc2217Client();
  m_extraMs = name->latencyMs > 0 ? name->latencyMs : 0;
  if (name->kind == ENetKind::Rfc2217) {
    if (!Negotiate()) {
      Close();
      return false;
    }
    if (!settings.enableDtrOnOpen) SetDtr(false);
  }
  Flush();
  return true;
}

bool TPosixSerialPort::Negotiate() {
  using namespace ruva::link;
  const std::int64_t start = MonotonicMs();
  const std::int64_t deadline = start + kNetNegotiationTimeoutMs;
  m_client.Start(static_cast<std::uint32_t>(m_settings.baud),
                 static_cast<std::uint8_t>(m_settings.dataBits));
  std::uint8_t buffer[512];
  while (!m_client.Negotiated() && !m_client.ComPortRefused()) {
    if (!WriteClientOutput()) {
      m_failure = NetClosedText(*m_net);
      return false;
    }
    const int left = Remaining(deadline);
    if (left <= 0) {
      m_failure = NetNoNegotiationText(*m_net);
      return false;
    }
    pollfd p{m_fd, POLLIN, 0};
    const int n = ::poll(&p, 1, left);
    if (n <= 0) continue;  // a signal or the deadline: tested above
    const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) {
      m_failure = NetClosedText(*m_net);
      return false;
    }
    m_client.Receive(buffer, static_cast<int>(got));  // data before the flush is stale
  }
  m_comPortRefused = m_client.ComPortRefused();
  if (!WriteClientOutput()) {
    m_failure = NetClosedText(*m_net);
    return false;
  }
  if (m_net->latencyMs < 0) m_extraMs = static_cast<int>(MonotonicMs() - start);
  return true;
}

bool TPosixSerialPort::WriteAll(const std::uint8_t* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::send(m_fd, data + done, count - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    pollfd p{m_fd, POLLOUT, 0};
    if (::poll(&p, 1, m_settings.outputTimeoutMs) == 0) return false;
  }
  return true;
}

bool TPosixSerialPort::WriteClientOutput() {
  if (!m_client.HasOutput()) return true;
  const auto out = m_client.TakeOutput();
  return WriteAll(out.data(), out.size());
}

std::string TPosixSerialPort::OpenNote() const {
  return m_net ? ruva::link::NetOpenNote(*m_net, m_comPortRefused, m_extraMs) : std::string();
}

bool TPosixSerialPort::Open(const std::string& device,
                            const ruva::link::TSerialSettings& settings) {
  if (IsOpen()) return true;
  m_failure.clear();
  if (ruva::link::IsNetPortName(device)) return OpenNet(device, settings);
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
  if (m_net) {
    ::close(m_fd);
    m_fd = -1;
    m_net.reset();
    return;
  }
  ::ioctl(m_fd, TIOCNXCL);
  ::close(m_fd);
  m_fd = -1;
  m_lock.Release();
}

void TPosixSerialPort::Flush() {
  if (!IsOpen()) return;
  if (!m_net) {
    ::tcflush(m_fd, TCIOFLUSH);
    return;
  }
  // Both queues at the far end, then what has reached this socket already.
  if (m_net->kind == ruva::link::ENetKind::Rfc2217 && !m_comPortRefused) {
    m_client.Purge();
    if (!WriteClientOutput()) return HangUp();
  }
  std::uint8_t buffer[4096];
  for (int i = 0; i < 64; ++i) {  // bounded: a peer that never stops is a flood, found later
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) break;  // the end of the stream is found by the next read
    if (m_net->kind == ruva::link::ENetKind::Rfc2217) {
      m_client.Receive(buffer, static_cast<int>(n));
      if (!WriteClientOutput()) return HangUp();
    }
  }
}

bool TPosixSerialPort::ModemLine(int bit, bool on) {
  if (!IsOpen()) return false;
  if (m_net) {
    if (m_net->kind != ruva::link::ENetKind::Rfc2217 || m_comPortRefused) return false;
    if (bit == TIOCM_DTR)
      m_client.SetDtr(on);
    else
      m_client.SetRts(on);
    if (WriteClientOutput()) return true;
    HangUp();
    return false;
  }
  return ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool TPosixSerialPort::SetDtr(bool on) { return ModemLine(TIOCM_DTR, on); }
bool TPosixSerialPort::SetRts(bool on) { return ModemLine(TIOCM_RTS, on); }

int TPosixSerialPort::Send(const std::uint8_t* data, int count) {
  if (!IsOpen()) return 0;
  m_sinceSend = 0;
  if (m_net) {
    if (count <= 0) return 0;
    bool ok = true;
    if (m_net->kind == ruva::link::ENetKind::Rfc2217) {
      m_client.SendData(data, count);
      ok = WriteClientOutput();
    } else {
      ok = WriteAll(data, static_cast<std::size_t>(count));
    }
    if (ok) return count;
    // A broken connection is the device going away; a stall is a time-out.
    pollfd p{m_fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP))) {
      HangUp();
      return 0;
    }
    return -count;
  }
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
  // A socket's send() has handed every byte to the kernel already.
  if (IsOpen() && !m_net) ::tcdrain(m_fd);
}

// The instrument answers a command with one reply: more than holdLimit since
// the last send is dropped.
void TPosixSerialPort::DeliverKept(const std::uint8_t* data, int n) {
  const int kept = std::min(n, std::max(0, m_settings.holdLimit - m_sinceSend));
  m_sinceSend += kept;
  if (kept < n) NoteDropped(static_cast<std::uint64_t>(n - kept));
  if (kept > 0) Deliver(data, kept);
}

void TPosixSerialPort::ReadNet() {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(m_settings.inBufSize));
  int taken = 0;
  // At most holdLimit (twice that on the wire, escaped) per call, as for a tty.
  while (IsOpen() && taken < 2 * m_settings.holdLimit) {
    const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) {  // the peer closed, or the connection broke
      HangUp();
      return;
    }
    taken += static_cast<int>(n);
    if (m_net->kind == ruva::link::ENetKind::RawTcp) {
      DeliverKept(buffer.data(), static_cast<int>(n));
      continue;
    }
    const auto data = m_client.Receive(buffer.data(), static_cast<int>(n));
    if (!WriteClientOutput()) {
      HangUp();
      return;
    }
    // Chunks of at most inBufSize, as from a tty.
    for (std::size_t at = 0; at < data.size() && IsOpen();) {
      const int part = static_cast<int>(std::min(data.size() - at, buffer.size()));
      DeliverKept(data.data() + at, part);
      at += static_cast<std::size_t>(part);
    }
  }
}

void TPosixSerialPort::ReadAvailable() {
  if (!IsOpen()) return;
  if (m_net) return ReadNet();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(m_settings.inBufSize));
  // At most holdLimit per call, so that a device that never stops sending
  // cannot keep the program from its ticks and signals.
  int taken = 0;
  while (taken < m_settings.holdLimit) {
    const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
    if (n > 0) {
      taken += static_cast<int>(n);
      DeliverKept(buffer.data(), static_cast<int>(n));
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
