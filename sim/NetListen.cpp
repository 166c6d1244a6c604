/*
 * Puts the simulated instrument on a TCP socket and serves one connection at a time in a single
 * thread. Each round of the loop first sends the reply bytes the line has released by now, then
 * waits for socket input or the simulator's next deadline, then feeds received bytes in. A
 * connection wrapper hides whether those bytes are raw or wrapped in RFC 2217. The simulator
 * outlives the connections and is reset for each new one, so no state passes between clients.
 */
#include "sim/NetListen.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "link/NetPort.h"
#include "sim/ServeTiming.h"

namespace ruva::sim {

namespace {

using ruva::link::ENetKind;
using ruva::link::TRfc2217Server;

// Blocking send of everything, giving up when the peer is gone.
bool SendAll(int fd, const std::vector<std::uint8_t>& bytes) {
  // A send may accept part of the bytes: with 2049 to go and 1000 taken, done becomes 1000 and the
  // next round offers the remaining 1049.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The client socket is non-blocking, so a full send buffer ends up here. A peer that makes
      // no room for one second counts as gone, and the simulator stands still meanwhile.
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 1000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Translates between one client socket and the simulator. It does not own the descriptor: the
// serving loop closes it.
class TConnection {
 public:
  TConnection(int fd, ENetKind kind) : m_fd(fd), m_kind(kind) {
    if (m_kind == ENetKind::Rfc2217) m_server.Start();
  }

  // Feeds what arrived to the instrument; false when the peer is gone.
  bool Read(TSimInstrument& sim, TNanos t, std::vector<std::uint8_t>& buffer) {
    const ssize_t n = recv(m_fd, buffer.data(), buffer.size(), 0);
    if (n == 0) return false;
    // Having nothing to read, or being interrupted, leaves the connection up; other errors end it.
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    if (m_kind == ENetKind::RawTcp) {
      sim.Receive({buffer.data(), static_cast<std::size_t>(n)}, t);
      return true;
    }
    // Data bytes are collected so that they reach the simulator in their order relative to control
    // events. For A, B, DTR off, C, it receives A and B, is reset, then receives C.
    std::vector<std::uint8_t> data;
    auto flushData = [&] {
      if (!data.empty()) sim.Receive(data, t);
      data.clear();
    };
    for (const auto& item : m_server.Receive(buffer.data(), static_cast<int>(n))) {
      using E = TRfc2217Server::EEvent;
      if (item.event == E::Data) {
        data.push_back(item.byte);
        continue;
      }
      flushData();
      if (item.event == E::DtrOff) {
        sim.Reset(t);
        std::fputs("ruva-sim: reset (DTR off)\n", stderr);
      } else if (item.event == E::Purge) {
        sim.DropPendingOutput(t);
        std::fputs("ruva-sim: purge\n", stderr);
      }
    }
    flushData();
    return true;
  }

  bool Write(const std::vector<std::uint8_t>& out) {
    if (m_kind == ENetKind::RawTcp) return out.empty() || SendAll(m_fd, out);
    if (!out.empty()) m_server.SendData(out.data(), static_cast<int>(out.size()));
    // Taken even when out is empty, because the protocol server may have answers of its own to
    // send.
    const auto wire = m_server.TakeOutput();
    return wire.empty() || SendAll(m_fd, wire);
  }

 private:
  int m_fd;
  ENetKind m_kind;
  TRfc2217Server m_server;
};

}  // namespace

std::variant<TListener, std::string> Listen(const ruva::link::TNetPortName& where) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(where.port);
  if (const int rc = getaddrinfo(where.host.c_str(), port.c_str(), &hints, &found); rc != 0)
    return "cannot resolve " + where.host + ": " + gai_strerror(rc);
  // Keeps the reason of the latest failed address, which is reported if none works.
  std::string why = "no address to listen on";
  for (addrinfo* a = found; a; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 4) != 0) {
      why = std::strerror(errno);
      close(fd);
      continue;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    // Reads back the bound port, since a requested port 0 is replaced by one the system picks.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    TListener listener{fd, where};
    listener.where.port =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    freeaddrinfo(found);
    return listener;
  }
  freeaddrinfo(found);
  return "cannot listen on " + where.host + ":" + port + ": " + why;
}

std::string ListenerName(const TListener& listener) {
  return std::string(listener.where.kind == ENetKind::Rfc2217 ? "rfc2217://" : "socket://") +
         ruva::link::NetEndText(listener.where);
}

int ServeListener(TListener& listener, TSimInstrument& sim, const sigset_t& waitMask, pid_t parent,
                  const volatile std::sig_atomic_t& stop) {
  // Simulated time starts at zero here and runs on across connections.
  const TNanos origin = MonotonicNs();
  auto now = [origin] { return MonotonicNs() - origin; };
  std::vector<std::uint8_t> buffer(kReadChunk);
  int client = -1;
  std::optional<TConnection> connection;
  auto drop = [&] {
    if (client >= 0) close(client);
    client = -1;
    connection.reset();
  };

  while (!stop) {
    const TNanos t = now();
    // Without a connection the output is not taken; the reset at the next accept drops it.
    if (connection && !connection->Write(sim.TakeOutput(t))) drop();

    pollfd fds[2] = {{listener.fd, POLLIN, 0}, {client, POLLIN, 0}};
    const timespec timeout = ToTimespec(ServeWait(sim, t));
    const int ready = ppoll(fds, client >= 0 ? 2 : 1, &timeout, &waitMask);
    // An interrupted wait falls through, so the loop condition gets to test stop.
    if (ready < 0 && errno != EINTR) break;

    // The client is handled before the listener, so an end noticed here frees the place for a
    // connection waiting in the same round.
    if (ready > 0 && client >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (!connection->Read(sim, now(), buffer)) drop();
    }
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      const int fd = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0 && client >= 0) {
        close(fd);  // one program at a time, as on a serial line
      } else if (fd >= 0) {
        const int on = 1;
        // Paced replies leave in small pieces, which Nagle's algorithm could otherwise hold back.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        client = fd;
        sim.Reset(now());
        connection.emplace(fd, listener.where.kind);
        if (!connection->Write({})) drop();
      }
    }
    // A process whose parent has ended gets another parent, so the id changes. This is noticed
    // after the current wait.
    if (getppid() != parent) break;
  }
  drop();
  close(listener.fd);
  listener.fd = -1;
  return 0;
}

}  // namespace ruva::sim
