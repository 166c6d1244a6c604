#pragma once
// A pseudo-terminal whose master end sends as fast as the kernel takes bytes
// (a device that ignores the baud rate) and drains what the program sends.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ruva::test {

class TFloodingPty {
 public:
  TFloodingPty() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
    m_device = ptsname(m_master);
    m_slave = open(m_device.c_str(), O_RDWR | O_NOCTTY);  // keeps the line up between opens
    termios t{};
    tcgetattr(m_slave, &t);
    cfmakeraw(&t);
    tcsetattr(m_slave, TCSANOW, &t);
    m_thread = std::thread([this] { Run(); });
  }
  ~TFloodingPty() {
    Stop();
    if (m_slave >= 0) close(m_slave);
    if (m_master >= 0) close(m_master);
  }
  const std::string& Device() const { return m_device; }
  // The flood ends; the pseudo-terminal stays.
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  void Run() {
    std::vector<char> bytes(65536, 'D');
    std::vector<char> sink(65536);
    while (!m_stop) {
      pollfd p{m_master, POLLIN | POLLOUT, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      if (p.revents & POLLIN) (void)!read(m_master, sink.data(), sink.size());
      if (p.revents & POLLOUT) (void)!write(m_master, bytes.data(), bytes.size());
    }
  }

  int m_master = -1, m_slave = -1;
  std::string m_device;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace ruva::test
