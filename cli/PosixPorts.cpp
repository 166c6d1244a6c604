#include "cli/PosixPorts.h"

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

namespace ruva::cli {

using namespace ruva::link;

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

}  // namespace

std::unique_ptr<IPolledPort> MakePosixPort(ETransport transport) {
  switch (transport) {
    case ETransport::RawTcp:
      return std::make_unique<TPosixSocketPort>();
    case ETransport::Rfc2217:
      return std::make_unique<TPosixRfc2217Port>();
    case ETransport::Tty:
      break;
  }
  return std::make_unique<TPosixTtyPort>();
}

// ---- terminal device

TPosixTtyPort::~TPosixTtyPort() { CloseFd(); }

bool TPosixTtyPort::Open(const std::string& device, const TSerialSettings& settings) {
  if (IsOpen()) return true;
  m_failure.clear();
  // The windows' lock first, as QSerialPort takes it, then the device.
  if (const auto locked = m_lock.Acquire(device); !locked) {
    m_failure = locked.Error();
    return false;
  }
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    m_lock.Release();
    if (error == EBUSY)  // held exclusively (TIOCEXCL) by a program without a lock file
      m_failure = DescribeRefusedPort(device);
    else if (error == EMFILE || error == ENFILE)
      m_failure = TooManyOpenFilesText();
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
  m_held.Reset(static_cast<std::size_t>(settings.holdLimit));
  m_flushed = 0;
  // Opening a tty raises DTR; the link decides when it goes up.
  if (!settings.enableDtrOnOpen) SetDtr(false);
  Flush();  // bytes left from before
  return true;
}

void TPosixTtyPort::CloseFd() {
  if (m_fd < 0) return;
  ::ioctl(m_fd, TIOCNXCL);
  ::close(m_fd);
  m_fd = -1;
  m_lock.Release();
}

void TPosixTtyPort::Close() { CloseFd(); }

void TPosixTtyPort::Flush() {
  if (IsOpen()) ::tcflush(m_fd, TCIOFLUSH);
}

bool TPosixTtyPort::ModemLine(int bit, bool on) {
  if (!IsOpen()) return false;
  return ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool TPosixTtyPort::SetDtr(bool on) { return ModemLine(TIOCM_DTR, on); }
bool TPosixTtyPort::SetRts(bool on) { return ModemLine(TIOCM_RTS, on); }

int TPosixTtyPort::Send(const std::uint8_t* data, int count) {
  if (!IsOpen()) return 0;
  m_held.CommandSent();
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

void TPosixTtyPort::WriteOut() {
  // write() has handed every byte to the driver already; wait until it is out.
  if (IsOpen()) ::tcdrain(m_fd);
}

// The instrument answers a command with one reply: more than holdLimit since
// the last send is dropped.
void TPosixTtyPort::DeliverKept(const std::uint8_t* data, int n) {
  const bool first = DroppedBytes() == 0;
  if (m_held.Take(data, static_cast<std::size_t>(n)) && first) ReportFlood();
  const auto kept = m_held.Next(static_cast<std::size_t>(n));
  if (!kept.empty()) Deliver(kept.data(), static_cast<int>(kept.size()));
}

void TPosixTtyPort::ReadAvailable() {
  if (!IsOpen()) return;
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
  const bool first = DroppedBytes() == 0;
  m_flushed += static_cast<std::uint64_t>(queued);
  if (first) ReportFlood();
}

// ---- TCP connection

bool TTcpStream::Connect(const TNetPortName& name, std::string* failure) {
  Close();
  if (IsReservedInvalidHost(name.host)) {
    *failure = NetUnresolvedText(name, "a name under .invalid");
    return false;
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
    return false;
  }
  // Every address the name resolves to is tried within the one time limit.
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
    return false;
  }
  const int one = 1;
  // Single command bytes must not wait for Nagle's algorithm.
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  m_fd = fd;
  return true;
}

void TTcpStream::Close() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
}

INetIo::EWrite TTcpStream::Write(const std::uint8_t* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::send(m_fd, data + done, count - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return EWrite::Broken;
    pollfd p{m_fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, m_outputTimeoutMs);
    if (ready == 0) return EWrite::Stalled;  // the peer has not taken a byte for the whole time
    if (ready > 0 && (p.revents & (POLLERR | POLLHUP))) return EWrite::Broken;
  }
  return EWrite::Ok;
}

int TTcpStream::Read(std::uint8_t* data, int max) {
  for (;;) {
    const ssize_t n = ::recv(m_fd, data, static_cast<std::size_t>(max), MSG_DONTWAIT);
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return 0;
    return -1;  // the peer closed, or the connection broke
  }
}

// ---- network ports

bool TPosixNetPort::Open(const std::string& device, const TSerialSettings& settings) {
  if (IsOpen()) return true;
  m_failure.clear();
  m_lossReason.clear();
  const auto name = ParseNetPortName(device);
  if (!name) {
    m_failure = NetBadNameText(name.Error());
    return false;
  }
  m_name = name.Value();
  m_settings = settings;
  m_held.Reset(static_cast<std::size_t>(settings.holdLimit));
  m_extraMs = m_name.latencyMs > 0 ? m_name.latencyMs : 0;
  m_stream.SetOutputTimeout(settings.outputTimeoutMs);
  if (!m_stream.Connect(m_name, &m_failure)) return false;
  if (!Begin()) {
    m_stream.Close();
    return false;
  }
  Flush();
  return true;
}

void TPosixNetPort::Close() { m_stream.Close(); }

void TPosixNetPort::CutOff(const std::string& why) {
  if (!IsOpen()) return;
  m_lossReason = why;
  HangUp();
}

void TPosixNetPort::DeliverKept(const std::uint8_t* data, int n) {
  const bool first = m_held.Dropped() == 0;
  if (m_held.Take(data, static_cast<std::size_t>(n)) && first) ReportFlood();
  const auto kept = m_held.Next(static_cast<std::size_t>(n));
  if (!kept.empty()) Deliver(kept.data(), static_cast<int>(kept.size()));
}

void TPosixNetPort::ReadAvailable() {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(m_settings.inBufSize));
  int taken = 0;
  // At most holdLimit (twice that on the wire, escaped) per call, as for a tty.
  while (IsOpen() && taken < 2 * m_settings.holdLimit) {
    const int n = m_stream.Read(buffer.data(), static_cast<int>(buffer.size()));
    if (n == 0) return;
    if (n < 0) return CutOff(NetLostText(m_name));
    taken += n;
    if (!Received(buffer.data(), n)) return;
  }
}

// The bytes went out (written) or not; a broken connection is the device
// going away, a stall a time-out.
int TPosixNetPort::SendBytes(int count, bool written) {
  if (written) return count;
  pollfd p{Fd(), POLLOUT, 0};
  if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP))) {
    CutOff(NetLostText(m_name));
    return 0;
  }
  return -count;
}

void TPosixSocketPort::Flush() {
  if (!IsOpen()) return;
  // What has reached this socket already.
  std::uint8_t buffer[4096];
  for (int i = 0; i < 64; ++i)  // bounded: a peer that never stops is a flood, found later
    if (m_stream.Read(buffer, sizeof buffer) <= 0) break;  // an end is found by the next read
}

int TPosixSocketPort::Send(const std::uint8_t* data, int count) {
  if (!IsOpen() || count <= 0) return 0;
  m_held.CommandSent();
  const bool ok = m_stream.Write(data, static_cast<std::size_t>(count)) == INetIo::EWrite::Ok;
  return SendBytes(count, ok);
}

std::string TPosixSocketPort::OpenNote() const {
  return IsOpen() ? NetOpenNote(m_name, false, m_extraMs) : std::string();
}

bool TPosixSocketPort::Received(const std::uint8_t* data, int count) {
  DeliverKept(data, count);
  return IsOpen();
}

bool TPosixRfc2217Port::Begin() {
  m_client = TRfc2217Client();
  m_comPortRefused = false;
  TRfc2217Handshake handshake(m_client, m_name);
  handshake.Start(m_settings, MonotonicMs());
  auto state = handshake.Step(m_stream, MonotonicMs());
  while (state == TRfc2217Handshake::EState::Negotiating) {
    pollfd p{Fd(), POLLIN, 0};
    ::poll(&p, 1, handshake.WaitMs(MonotonicMs()));  // a signal or the deadline: Step tells
    state = handshake.Step(m_stream, MonotonicMs());
  }
  if (state == TRfc2217Handshake::EState::Failed) {
    m_failure = handshake.Failure();
    return false;
  }
  m_comPortRefused = m_client.ComPortRefused();
  if (m_name.latencyMs < 0) m_extraMs = handshake.RoundTripMs();
  if (!m_settings.enableDtrOnOpen) SetDtr(false);
  return IsOpen();
}

bool TPosixRfc2217Port::WriteClient() {
  const TStatus sent = WriteClientOutput(m_client, m_stream, m_name);
  if (sent) return true;
  CutOff(sent.Error());
  return false;
}

void TPosixRfc2217Port::Flush() {
  if (!IsOpen()) return;
  // Both queues at the far end, then what has reached this socket already.
  if (!m_comPortRefused) {
    m_client.Purge();
    if (!WriteClient()) return;
  }
  std::uint8_t buffer[4096];
  for (int i = 0; i < 64; ++i) {  // bounded: a peer that never stops is a flood, found later
    const int n = m_stream.Read(buffer, sizeof buffer);
    if (n <= 0) break;  // the end of the stream is found by the next read
    m_client.Receive(buffer, n);
    if (const auto storm = OptionStormFailure(m_client, m_name); !storm)
      return CutOff(storm.Error());
    if (!WriteClient()) return;
  }
}

bool TPosixRfc2217Port::ModemLine(void (TRfc2217Client::*set)(bool), bool on) {
  if (!IsOpen() || m_comPortRefused) return false;
  (m_client.*set)(on);
  return WriteClient();
}

int TPosixRfc2217Port::Send(const std::uint8_t* data, int count) {
  if (!IsOpen() || count <= 0) return 0;
  m_held.CommandSent();
  m_client.SendData(data, count);
  const auto out = m_client.TakeOutput();
  const auto result = m_stream.Write(out.data(), out.size());
  return SendBytes(count, result == INetIo::EWrite::Ok);
}

std::string TPosixRfc2217Port::OpenNote() const {
  return IsOpen() ? NetOpenNote(m_name, m_comPortRefused, m_extraMs) : std::string();
}

bool TPosixRfc2217Port::Received(const std::uint8_t* data, int count) {
  const auto bytes = m_client.Receive(data, count);
  if (const auto storm = OptionStormFailure(m_client, m_name); !storm) {
    CutOff(storm.Error());
    return false;
  }
  if (!WriteClient()) return false;
  // Chunks of at most inBufSize, as from a tty.
  const auto chunk = static_cast<std::size_t>(m_settings.inBufSize);
  for (std::size_t at = 0; at < bytes.size() && IsOpen(); at += chunk)
    DeliverKept(bytes.data() + at, static_cast<int>(std::min(bytes.size() - at, chunk)));
  return IsOpen();
}

}  // namespace ruva::cli
