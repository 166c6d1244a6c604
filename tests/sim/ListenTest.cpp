// ruva-sim --listen: the simulated instrument on TCP, reached on 127.0.0.1 as
// a program would reach a serial port shared by an RFC 2217 server. Time
// limits only guard against a hang; nothing is timed.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "link/Rfc2217.h"
#include "link/WireContract.h"

// Starts ruva-sim as a child process listening on a free loopback port and talks to it over real
// sockets. The simulator's first output line names the address it got; the tests parse that name
// and connect to it. The RFC 2217 tests send and receive through a protocol object whose output
// must be flushed to the socket by hand, while the raw test uses the socket directly. The last
// test checks only the port map file, before and after the simulator ends.
extern char** environ;

namespace {

using namespace ruva::link;
using TBytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Upper limit in milliseconds for a wait that should end much sooner.
constexpr int kGuardMs = 10'000;

// ruva-sim with stdout and stderr on pipes.
class TListeningSim {
 public:
  // Returns once the simulator has printed its name, so a test can connect straight away. If a
  // pipe or the start fails, the name stays empty and parsing it fails the test.
  explicit TListeningSim(std::vector<std::string> args) {
    int out[2], err[2];
    // Close-on-exec keeps the pipe descriptors themselves out of the child. The copies made by
    // adddup2 below do not carry the flag, so the child keeps just its stdout and stderr.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::string path = RUVA_SIM_PATH;
    std::vector<char*> argv{path.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The pid is not to be relied on after a failed spawn; -1 keeps the destructor from signalling
    // some other process.
    if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write ends closed, a simulator that dies early gives end of file at once
    // instead of a wait for the guard time.
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
    // Lets Stderr() return what has come so far while the simulator is still running, instead of
    // blocking for more.
    fcntl(m_err, F_SETFL, O_NONBLOCK);
    char c = 0;
    // Read one byte at a time, so nothing after the newline is consumed. The guard time applies to
    // each byte, not to the whole line.
    pollfd p{m_out, POLLIN, 0};
    while (poll(&p, 1, kGuardMs) > 0 && read(m_out, &c, 1) == 1 && c != '\n') m_name += c;
  }
  ~TListeningSim() {
    // SIGTERM lets the simulator put back its port map line, and waitpid makes sure it has ended
    // before the destructor returns. The port map test reads the file right after that.
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    close(m_out);
    close(m_err);
  }
  const std::string& Name() const { return m_name; }
  // Gives all text since the start, not just the new part, so a caller may poll it for a word that
  // arrives in pieces.
  std::string Stderr() {
    char buf[512];
    ssize_t n;
    while ((n = read(m_err, buf, sizeof buf)) > 0)
      m_errText.append(buf, static_cast<std::size_t>(n));
    return m_errText;
  }

 private:
  pid_t m_pid = -1;
  int m_out = -1, m_err = -1;
  std::string m_name, m_errText;
};

// Takes only the port from the name; the address is fixed to loopback. Returns -1 on failure,
// otherwise a descriptor that the caller must close.
int Connect(const TNetPortName& where) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(where.port);
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads fd for up to ms or until enough(), handing each read to take; stops
// at the end of the stream.
template <typename Enough, typename Take>
void ReceiveFor(int fd, int ms, Enough enough, Take take) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (!enough() && Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    // Short waits, so that the time limit is noticed at most about 20 ms late.
    if (poll(&p, 1, 20) <= 0) continue;
    std::uint8_t buf[4096];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    take(buf, n);
  }
}

// One RFC 2217 client over a socket, pumped by hand.
class TClient {
 public:
  // Takes over the descriptor and closes it in the destructor.
  explicit TClient(int fd) : m_fd(fd) {}
  ~TClient() { close(m_fd); }
  TRfc2217Client& Protocol() { return m_client; }

  // Sends what the protocol object has queued. MSG_NOSIGNAL turns a closed connection into a
  // failed assertion instead of a SIGPIPE that would end the test program.
  void Flush() {
    const TBytes out = m_client.TakeOutput();
    ASSERT_EQ(send(m_fd, out.data(), out.size(), MSG_NOSIGNAL), static_cast<ssize_t>(out.size()));
  }
  // Reads for up to ms, or until want data bytes have come.
  void Pump(int ms, std::size_t want = SIZE_MAX) {
    // Only data bytes count towards want, including those kept from earlier calls; protocol bytes
    // are taken out by Receive. Flushing after each read sends any answers that Receive queued,
    // which the negotiation needs to go on.
    ReceiveFor(
        m_fd, ms, [&] { return m_data.size() >= want; },
        [&](const std::uint8_t* buf, ssize_t n) {
          const TBytes data = m_client.Receive(buf, static_cast<int>(n));
          m_data.insert(m_data.end(), data.begin(), data.end());
          Flush();
        });
  }
  // Changeable, so that a test can clear it before the next command; otherwise old bytes would
  // satisfy Pump's want at once.
  TBytes& Data() { return m_data; }

 private:
  int m_fd;
  TRfc2217Client m_client;
  TBytes m_data;
};

// Connects an RFC 2217 client to sim and queues its negotiation.
void StartRfc2217Client(const TListeningSim& sim, std::optional<TClient>& client) {
  const auto where = ParseNetPortName(sim.Name());
  ASSERT_TRUE(where) << "printed: " << sim.Name();
  const int fd = Connect(where.Value());
  ASSERT_GE(fd, 0);
  // Built in place, so that exactly one object owns the descriptor and closes it.
  client.emplace(fd);
  client->Protocol().Start(38400, 8);
}

TEST(SimListen, Rfc2217NegotiatesResetsOnDtrAndCarries0xFFBothWays) {
  TListeningSim sim({"--listen", "rfc2217://127.0.0.1:0"});
  std::optional<TClient> connected;
  ASSERT_NO_FATAL_FAILURE(StartRfc2217Client(sim, connected));
  TClient& client = *connected;
  client.Flush();
  // Without a byte count each Pump lasts its full 20 ms, so this gives up after about 2 s.
  for (int i = 0; i < 100 && !client.Protocol().Negotiated(); ++i) client.Pump(20);
  ASSERT_TRUE(client.Protocol().Negotiated());

  // Low then high is the reset pulse. Both changes leave in one flush, so the simulator must act
  // on them in order even when they arrive together.
  client.Protocol().SetDtr(false);
  client.Protocol().SetDtr(true);
  client.Flush();
  for (int i = 0; i < 100 && sim.Stderr().find("reset") == std::string::npos; ++i) client.Pump(20);
  EXPECT_NE(sim.Stderr().find("reset"), std::string::npos) << sim.Stderr();

  // Mask and value 0xFF in the arm frame; the binary counter holds 0xFF samples.
  const TCommandBytes arm = ArmFrame({0xFF, 0xFF, 0x01, 0x02, 0x08, kModeBinaryCounter});
  // 0xFF is Telnet's escape byte and travels doubled under RFC 2217. An error in doubling or
  // undoubling, on either side, would alter the command or the samples.
  client.Protocol().SendData(arm.data(), kCommandLength);
  client.Flush();
  client.Pump(kGuardMs, kCaptureReplyLength);
  ASSERT_EQ(client.Data().size(), static_cast<std::size_t>(kCaptureReplyLength));
  EXPECT_EQ(client.Data()[0], StatusDone);
  // Byte 0 is the status, so sample i is at 1 + i. The counter wraps at 256: sample 255 is 0xFF
  // and sample 256 is 0.
  for (int i = 0; i < kSampleCount; ++i)
    ASSERT_EQ(client.Data()[1 + i], i & 0xFF) << "sample " << i;
}

TEST(SimListen, PurgeDropsTheRepliesNotYetSent) {
  TListeningSim sim({"--listen", "rfc2217://127.0.0.1:0"});
  std::optional<TClient> connected;
  ASSERT_NO_FATAL_FAILURE(StartRfc2217Client(sim, connected));
  TClient& client = *connected;
  const TCommandBytes arm = ArmFrame({0, 0xFF, 0x01, 0x02, 0x08, kModeAA55Pattern});
  // Three replies queue up: 1.6 s of line at 38400 baud. Purge once the first has begun.
  constexpr std::size_t kQueued = 3 * kCaptureReplyLength;
  for (int i = 0; i < 3; ++i) {
    client.Protocol().SendData(arm.data(), kCommandLength);
    client.Flush();
    client.Pump(100, 1);  // let the frame gap end the command
  }
  // 100 bytes show that the first reply is under way while most of the queued data is still to
  // come.
  client.Pump(kGuardMs, 100);
  ASSERT_GE(client.Data().size(), 100u);
  client.Protocol().Purge();
  client.Flush();
  // Longer than the 1.6 s that all three replies need, so without the purge they would be complete
  // by now.
  client.Pump(2500);
  // No exact count, since bytes already on their way when the purge was sent may still arrive.
  EXPECT_LT(client.Data().size(), kQueued);

  // The instrument still answers the next command.
  client.Data().clear();
  client.Protocol().SendData(arm.data(), kCommandLength);
  client.Flush();
  client.Pump(kGuardMs, kCaptureReplyLength);
  EXPECT_EQ(client.Data().size(), static_cast<std::size_t>(kCaptureReplyLength));
}

TEST(SimListen, RawSocketCarriesBytesUnchangedAndTakesOneProgramAtATime) {
  TListeningSim sim({"--listen", "socket://127.0.0.1:0", "--no-pacing"});
  const auto where = ParseNetPortName(sim.Name());
  ASSERT_TRUE(where) << "printed: " << sim.Name();
  ASSERT_EQ(where.Value().kind, ENetKind::RawTcp);
  const int fd = Connect(where.Value());
  ASSERT_GE(fd, 0);
  const TCommandBytes arm = ArmFrame({0xFF, 0xFF, 0x01, 0x02, 0x08, kModeBinaryCounter});
  ASSERT_EQ(send(fd, arm.data(), arm.size(), MSG_NOSIGNAL), kCommandLength);
  TBytes got;
  ReceiveFor(
      fd, kGuardMs, [&] { return got.size() >= static_cast<std::size_t>(kCaptureReplyLength); },
      [&](const std::uint8_t* buf, ssize_t n) { got.insert(got.end(), buf, buf + n); });
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kCaptureReplyLength));
  // Index 256 is sample 255, because the status byte comes first.
  EXPECT_EQ(got[256], 0xFF);

  // A second program is turned away while the first holds the line.
  const int second = Connect(where.Value());
  ASSERT_GE(second, 0);
  pollfd p{second, POLLIN, 0};
  // The end of a connection also counts as readable, so poll wakes for it, and recv then returns 0
  // for an orderly close.
  ASSERT_EQ(poll(&p, 1, kGuardMs), 1);
  std::uint8_t b = 0;
  EXPECT_EQ(recv(second, &b, 1, 0), 0);
  close(second);
  close(fd);
}

TEST(SimListen, PublishesItsNameInThePortMapAndPutsTheLineBack) {
  // mkdtemp writes the final name over the X characters, so this must be a changeable array.
  char tmpl[] = "/tmp/ruva-listen-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string map = std::string(tmpl) + "/RUVA.PORTS";
  FILE* f = fopen(map.c_str(), "w");
  fputs("/dev/ttyUSB0\n/dev/ttyUSB1\n", f);
  fclose(f);
  // Opens the file anew on each call, to see what the simulator last wrote.
  auto read = [&map] {
    std::string text;
    if (FILE* in = fopen(map.c_str(), "r")) {
      char buf[256];
      std::size_t n;
      while ((n = fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
      fclose(in);
    }
    return text;
  };
  {
    // The inner block ends the simulator before the second read below. COM2 is the second line, so
    // ttyUSB1 gives way to the printed name and ttyUSB0 stays.
    TListeningSim sim({"--listen", "socket://127.0.0.1:0", "--ports-file", map, "--com", "2"});
    ASSERT_TRUE(ParseNetPortName(sim.Name()));
    EXPECT_EQ(read(), "/dev/ttyUSB0\n" + sim.Name() + "\n\n\n");  // the map keeps four lines
  }                                                               // SIGTERM
  EXPECT_EQ(read(), "/dev/ttyUSB0\n/dev/ttyUSB1\n\n\n");
  // The file goes first, as rmdir removes only an empty directory.
  unlink(map.c_str());
  rmdir(tmpl);
}

}  // namespace
