#pragma once
// An instrument that never answers, on a pseudo-terminal of the test's own,
// which records when each byte came and when the program flushed its queues:
// a pty has no DTR, so that flush is what a reset pulse shows of itself. The
// master runs in packet mode on a thread of its own; the test keeps a slave
// descriptor open so that the master never sees a hang-up between programs.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ruva::test {

class TSilentInstrument {
 public:
  using Clock = std::chrono::steady_clock;
  struct TEvent {
    Clock::time_point at;
    bool flush;  // else a byte
    std::uint8_t byte;
  };

  TSilentInstrument() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return;
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0) return;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) return;
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    int on = 1;
    if (::ioctl(m_master, TIOCPKT, &on) != 0) return;
    m_device = name;
    m_reader = std::thread([this] { Read(); });
  }
  ~TSilentInstrument() {
    m_stop = true;
    if (m_reader.joinable()) m_reader.join();
    if (m_slave >= 0) ::close(m_slave);
    if (m_master >= 0) ::close(m_master);
  }
  const std::string& Device() const { return m_device; }
  // Bytes that the program will find waiting, as if the instrument had sent them.
  bool Send(const std::vector<std::uint8_t>& bytes) {
    return ::write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  std::vector<TEvent> Events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  // Bytes received so far.
  std::size_t Bytes() const {
    std::size_t n = 0;
    for (const auto& e : Events()) n += !e.flush;
    return n;
  }

 private:
  void Read() {
    std::uint8_t buffer[512];
    while (!m_stop) {
      pollfd p{m_master, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(m_master, buffer, sizeof buffer);
      if (n <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      const auto at = Clock::now();
      std::lock_guard lock(m_mutex);
      if (buffer[0] == TIOCPKT_DATA) {
        for (ssize_t i = 1; i < n; ++i) m_events.push_back({at, false, buffer[i]});
      } else if (buffer[0] & (TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE)) {
        m_events.push_back({at, true, 0});
      }
    }
  }

  int m_master = -1;
  int m_slave = -1;
  std::string m_device;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_mutex;
  std::vector<TEvent> m_events;
  std::thread m_reader;
};

}  // namespace ruva::test
