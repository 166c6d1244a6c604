#pragma once
// Network helpers for the tests of the network ports, all on 127.0.0.1 and
// all started by the test itself: ser2net serving a pseudo-terminal with a
// config file of the test's own, a relay that delays both directions, a
// server that accepts and never speaks, one that storms telnet options, and a
// free port with nothing on it; and this process's memory.
// Every loop here is bounded.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/Rfc2217.h"

extern char** environ;

namespace ruva::test {

// A listening socket on 127.0.0.1 and a port the kernel chose; -1 on failure.
inline int ListenLoopback(int* port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 8) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(s);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return s;
}

// A port on 127.0.0.1 that nothing listens on (bound once, then let go).
inline int FreeLoopbackPort() {
  int port = 0;
  const int s = ListenLoopback(&port);
  if (s >= 0) ::close(s);
  return port;
}

// True once a socket listens on 127.0.0.1:port (read from /proc, so that no
// probe connection makes the server open its device).
inline bool Listening(int port) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  char want[16];
  std::snprintf(want, sizeof want, "0100007F:%04X", port);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, state;
    f >> slot >> local >> remote >> state;
    if (local == want && state == "0A") return true;
  }
  return false;
}

// ser2net in the foreground with one connection: RFC 2217 (telnet) or raw
// TCP on 127.0.0.1, serving device. Port() is 0 if it did not come up.
class TSer2Net {
 public:
  TSer2Net(const std::string& device, bool rfc2217, const std::string& dir) {
    const int port = FreeLoopbackPort();
    const std::string config = dir + "/ser2net-" + std::to_string(port) + ".yaml";
    {
      std::ofstream out(config);
      out << "connection: &ruva\n"
          << "    accepter: " << (rfc2217 ? "telnet(rfc2217),tcp," : "tcp,") << "127.0.0.1," << port
          << "\n"
          << "    connector: serialdev," << device << ",38400n81,local\n";
    }
    std::vector<std::string> args{"ser2net", "-n", "-c", config, "-P", dir + "/ser2net.pid"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&m_pid, "ser2net", &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; m_pid > 0 && i < 200; ++i) {
      if (Listening(port)) {
        m_port = port;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ~TSer2Net() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  int Port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

// Accepts connections and forwards them to 127.0.0.1:target, holding every
// byte delayMs in each direction, as a slow network does.
class TDelayRelay {
 public:
  TDelayRelay(int target, int delayMs) : m_target(target), m_delay(delayMs) {
    m_listen = ListenLoopback(&m_port);
    if (m_listen >= 0) m_thread = std::thread([this] { Run(); });
  }
  ~TDelayRelay() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) ::close(m_listen);
  }
  int Port() const { return m_port; }

 private:
  using Clock = std::chrono::steady_clock;
  struct TPiece {
    Clock::time_point due;
    std::vector<char> bytes;
  };
  struct TWay {
    int from = -1, to = -1;
    std::deque<TPiece> queue;
    bool closed = false;
  };

  void Run() {
    int client = -1, server = -1;
    TWay up, down;
    while (!m_stop) {
      // A second connection waits in the backlog until the first is gone.
      std::vector<pollfd> p{{m_listen, static_cast<short>(client < 0 ? POLLIN : 0), 0}};
      if (client >= 0) p.push_back({client, POLLIN, 0}), p.push_back({server, POLLIN, 0});
      ::poll(p.data(), p.size(), 5);
      if (p[0].revents & POLLIN) {
        const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
          client = c;
          server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
          sockaddr_in a{};
          a.sin_family = AF_INET;
          a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          a.sin_port = htons(static_cast<std::uint16_t>(m_target));
          if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(server);
            ::close(client);
            client = server = -1;
            continue;
          }
          const int one = 1;
          ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          up = TWay{client, server, {}, false};
          down = TWay{server, client, {}, false};
        }
      }
      if (client < 0) continue;
      for (TWay* w : {&up, &down}) {
        char buffer[4096];
        const ssize_t n = ::recv(w->from, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
          w->queue.push_back({Clock::now() + std::chrono::milliseconds(m_delay),
                              std::vector<char>(buffer, buffer + n)});
        else if (n == 0)
          w->closed = true;
        while (!w->queue.empty() && w->queue.front().due <= Clock::now()) {
          const auto& b = w->queue.front().bytes;
          if (::send(w->to, b.data(), b.size(), MSG_NOSIGNAL) < 0) w->closed = true;
          w->queue.pop_front();
        }
      }
      if ((up.closed && up.queue.empty()) || (down.closed && down.queue.empty())) {
        ::close(client);
        ::close(server);
        client = server = -1;
        up = down = TWay{};
      }
    }
    if (client >= 0) ::close(client), ::close(server);
  }

  int m_target;
  int m_delay;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// A server that takes connections (the kernel's backlog) and never speaks.
class TMuteServer {
 public:
  TMuteServer() { m_fd = ListenLoopback(&m_port); }
  ~TMuteServer() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int Port() const { return m_port; }

 private:
  int m_fd = -1;
  int m_port = 0;
};

// A server that meets every connection with telnet option requests (DO and
// DONT BINARY in turn) as fast as the connection takes them, for at most
// `seconds`; with `reads`, it also reads (and drops) what it is sent, else it
// never reads a byte. With `negotiateMs`, it first serves RFC 2217 as an
// access server does for that long (reading), and storms only then.
class TOptionStormServer {
 public:
  explicit TOptionStormServer(bool reads, int seconds = 20, int negotiateMs = 0)
      : m_reads(reads), m_negotiateMs(negotiateMs) {
    m_listen = ListenLoopback(&m_port);
    if (m_listen >= 0) m_thread = std::thread([this, seconds] { Run(seconds); });
  }
  ~TOptionStormServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) ::close(m_listen);
  }
  int Port() const { return m_port; }
  int Connections() const { return m_connections; }
  // Option request bytes the peers took from us.
  long long BytesSent() const { return m_sent; }

 private:
  void Run(int seconds) {
    std::vector<std::uint8_t> burst;
    for (int i = 0; i < 1024; ++i) {
      const std::uint8_t request[] = {255, static_cast<std::uint8_t>(i % 2 ? 254 : 253), 0};
      burst.insert(burst.end(), std::begin(request), std::end(request));
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const auto running = [&] { return !m_stop && std::chrono::steady_clock::now() < end; };
    while (running()) {
      pollfd p{m_listen, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (c < 0) continue;
      ++m_connections;
      if (m_negotiateMs > 0)
        Serve(c, std::chrono::steady_clock::now() + std::chrono::milliseconds(m_negotiateMs));
      while (running()) {
        pollfd q{c, static_cast<short>(POLLOUT | (m_reads ? POLLIN : 0)), 0};
        if (::poll(&q, 1, 50) <= 0) continue;
        if (q.revents & (POLLERR | POLLHUP)) break;
        if (q.revents & POLLIN) {
          char buffer[4096];
          if (::recv(c, buffer, sizeof buffer, 0) <= 0) break;
        }
        if (q.revents & POLLOUT) {
          const ssize_t n = ::send(c, burst.data(), burst.size(), MSG_NOSIGNAL);
          if (n < 0 && errno != EAGAIN) break;
          if (n > 0) m_sent += n;
        }
      }
      ::close(c);
    }
  }

  // RFC 2217 as an access server answers it, until `until`.
  void Serve(int c, std::chrono::steady_clock::time_point until) {
    ruva::link::TRfc2217Server server;
    server.Start();
    while (!m_stop && std::chrono::steady_clock::now() < until) {
      const auto out = server.TakeOutput();
      if (!out.empty()) ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, 20) <= 0) continue;
      std::uint8_t buffer[512];
      const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      server.Receive(buffer, static_cast<int>(n));
    }
  }

  bool m_reads;
  int m_negotiateMs;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::atomic<long long> m_sent{0};
  std::thread m_thread;
};

// This process's resident memory now and at its peak, in kB (/proc/self/status).
struct TResidentKb {
  long now = 0;
  long peak = 0;
};
inline TResidentKb ResidentKb() {
  TResidentKb kb;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) kb.now = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) kb.peak = std::atol(line.c_str() + 6);
  }
  return kb;
}

}  // namespace ruva::test
