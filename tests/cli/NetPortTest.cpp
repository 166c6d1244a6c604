// ruva-cli's network ports (rfc2217:// and socket://) against servers the
// test starts on 127.0.0.1: real ser2net serving ruva-sim's pseudo-terminal,
// ruva-sim --listen, a relay that delays both ways, and servers that fail.
// Time limits only guard against a hang; nothing is timed but the fault
// cases' upper bounds.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "cli/CliFixture.h"
#include "cli/FileCommands.h"
#include "cli/PollPump.h"
#include "cli/PosixSerialPort.h"
#include "cli/Spawn.h"
#include "link/NetPort.h"
#include "link/Rfc2217.h"
#include "link/WireContract.h"
#include "support/NetRig.h"

namespace ruva::cli {
namespace {

using ruva::test::RunCli;
using ruva::test::TChild;
using ruva::test::TSimChild;
using Clock = std::chrono::steady_clock;

std::string Url(const char* scheme, int port) {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
}

// LoadCaptureFile returns either a loaded capture or an error text. gtest evaluates the streamed
// std::get<std::string> only when the expectation fails, which is just when the text is there; on
// success it would throw. After a failure the caller goes on with a default record.
ruva::analyzer::files::TCaptureRecord Loaded(const std::string& path) {
  auto l = LoadCaptureFile(path);
  EXPECT_TRUE(std::holds_alternative<TLoadedCapture>(l)) << std::get<std::string>(l);
  return std::holds_alternative<TLoadedCapture>(l) ? std::get<TLoadedCapture>(l).record
                                                   : ruva::analyzer::files::TCaptureRecord{};
}

// The counter scene counts every 20 us: at 20 us each sample is one more.
void ExpectCounter(const ruva::analyzer::files::TCaptureRecord& rec) {
  // The scene is already counting when the capture begins, so the samples are compared with the
  // first one and not with fixed values. The cast wraps the sum at 256: after a first sample of
  // 0xFE, sample 2 must be 0x00. A failing ASSERT leaves only this helper, not the test that
  // called it.
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
    ASSERT_EQ(rec.Samples[i], static_cast<std::uint8_t>(rec.Samples[0] + i)) << "sample " << i;
}

// The clock has to equal the scene's own step; at 40 us each sample would be two more than the
// last and ExpectCounter would fail.
const std::vector<std::string> kCounter{"--clock", "20us", "--pretrigger", "0,0 %"};

// ruva-sim --listen; Name() is the network name it prints.
class TListeningSim {
 public:
  // Waits for the first line the simulator prints, so the name is known once the object exists.
  explicit TListeningSim(const char* scheme, std::vector<std::string> more = {})
      : m_child(RUVA_SIM_PATH, Args(scheme, more)) {
    m_name = m_child.ReadLine();
  }
  const std::string& Name() const { return m_name; }
  int Port() const { return std::stoi(m_name.substr(m_name.rfind(':') + 1)); }
  TChild& Process() { return m_child; }

 private:
  static std::vector<std::string> Args(const char* scheme, std::vector<std::string> more) {
    // Port 0 lets the system pick a free port, so runs side by side do not collide; the port
    // really used is known only from the line the simulator prints.
    more.insert(more.begin(), {"--listen", std::string(scheme) + "://127.0.0.1:0"});
    return more;
  }
  TChild m_child;
  std::string m_name;
};

// ---- Through real ser2net ------------------------------------------------------

class ThroughSer2Net : public ::testing::TestWithParam<const char*> {};

// Runs once for each scheme, and in each run does both scenes with a new simulator and a new
// ser2net.
TEST_P(ThroughSer2Net, CapturesAreTheScene) {
  const bool rfc2217 = std::string(GetParam()) == "rfc2217";
  ruva::test::TTempDir dir;
  // The empty list starts the simulator without a scene; the capture then asks for the
  // instrument's aa55 test pattern. The branches below tell the two cases apart by scene.empty().
  for (const auto& scene :
       {std::vector<std::string>{"--scene", "counter"}, std::vector<std::string>{}}) {
    TSimChild sim(scene);
    ruva::test::TSer2Net server(sim.Device(), rfc2217, dir.Path());
    ASSERT_NE(server.Port(), 0) << "ser2net did not come up";
    std::vector<std::string> args{"capture", "--port", Url(GetParam(), server.Port()), "-o",
                                  dir.File("n.DAT")};
    if (scene.empty())
      args.insert(args.end(), {"--test-pattern", "aa55"});
    else
      args.insert(args.end(), kCounter.begin(), kCounter.end());
    const auto r = RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rec = Loaded(dir.File("n.DAT"));
    if (scene.empty()) {
      // The pattern has a fixed phase: even samples are 0xAA and odd ones 0x55, beginning with
      // 0xAA at sample 0.
      for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
        ASSERT_EQ(rec.Samples[i], i % 2 ? 0x55 : 0xAA) << i;
    } else {
      ExpectCounter(rec);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ThroughSer2Net, ::testing::Values("rfc2217", "socket"));

// ---- Through ruva-sim --listen -------------------------------------------------

struct TNetRig {
  // The order of these members matters: the pump takes a reference to the port, and the tick
  // counter one to the pump, so each must be built before the next.
  TPosixSerialPort port;
  TPollPump pump{port, 10};
  // Counter and pump need each other. The counter switches the pump's ticking on and off through
  // this callback, and the pump's ticks are passed back to Tick() by the handler set in the
  // constructor body, when both exist. The callbacks hold this, so a rig must not be copied or
  // moved.
  ruva::link::TTickCounter ticks{pump, [this](bool on) { pump.SetTicking(on); }, {}};
  std::vector<std::uint8_t> received;
  int lost = 0;
  TNetRig() {
    pump.SetTicking(false, [this] { ticks.Tick(); });
    port.SetReceiveHandler(
        [this](const std::uint8_t* d, int n) { received.insert(received.end(), d, d + n); });
    port.SetLostHandler([this] { ++lost; });
  }
  void Pause(int ticks10ms) {
    // The condition is never true, so the wait ends only when its ticks have run out.
    ticks.TimedWait(ticks10ms, [] { return false; });
  }
  bool WaitFor(std::size_t n, int ticks10ms = 500) {
    return ticks.TimedWait(ticks10ms, [&] { return received.size() >= n || lost; });
  }
};

TEST(ThroughListeningSim, TheResetPulseReachesTheInstrumentAndFlushPurges) {
  TListeningSim sim("rfc2217");
  TNetRig rig;
  ASSERT_TRUE(rig.port.Open(sim.Name(), ruva::link::kAnalyzerSerialSettings))
      << rig.port.OpenFailure();
  EXPECT_NE(rig.port.OpenNote().find("RFC 2217 at 127.0.0.1:"), std::string::npos)
      << rig.port.OpenNote();
  // True means that the link can carry the line change. DTR stays off for the pause before it is
  // switched on again, so that the simulator sees a pulse.
  EXPECT_TRUE(rig.port.SetDtr(false));
  rig.Pause(20);
  EXPECT_TRUE(rig.port.SetDtr(true));
  // The arm command asks for 2049 bytes; a flush at once drops what is queued.
  const std::uint8_t arm[7] = {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x00};
  // No pause may come between Send and Flush: the reply has to be still on its way when the purge
  // is asked for.
  rig.port.Send(arm, 7);
  rig.port.Flush();
  rig.Pause(50);
  // Some bytes may get through before the purge takes effect, so the test asks for fewer than the
  // full 2049 and not for none.
  EXPECT_LT(rig.received.size(), 2049u) << "the purge dropped the queued reply";
  rig.port.Close();
  // The simulator is stopped before its error output is searched, so that the text is complete.
  sim.Process().Stop();
  EXPECT_NE(sim.Process().Err().find("ruva-sim: reset (DTR off)"), std::string::npos)
      << sim.Process().Err();
  EXPECT_NE(sim.Process().Err().find("purge"), std::string::npos) << sim.Process().Err();
}

TEST(ThroughListeningSim, FfBytesInTheArmCommandAndTheSamplesSurvive) {
  // RFC 2217 runs over Telnet, where 0xFF opens a command and a data byte 0xFF must be sent twice;
  // a plain socket sends it once. A mistake in either direction would lose or add a byte and shift
  // every later sample, which the exact comparison shows from sample 255 on.
  for (const char* scheme : {"rfc2217", "socket"}) {
    TListeningSim sim(scheme);
    ruva::test::TTempDir dir;
    const auto r = RunCli(
        {"capture", "--port", sim.Name(), "--test-pattern", "counter", "-o", dir.File("f.DAT")});
    ASSERT_EQ(r.status, 0) << scheme << ": " << r.err;
    const auto rec = Loaded(dir.File("f.DAT"));
    for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
      ASSERT_EQ(rec.Samples[i], i & 0xFF) << scheme << " sample " << i;  // 0xFF every 256
  }
}

TEST(ThroughListeningSim, RawTcpCarriesNoResetAndSaysSo) {
  TListeningSim sim("socket");
  TNetRig rig;
  ASSERT_TRUE(rig.port.Open(sim.Name(), ruva::link::kAnalyzerSerialSettings))
      << rig.port.OpenFailure();
  // A raw TCP stream holds data bytes only. The port still opens, but SetDtr answers false and the
  // note tells the user what is missing.
  EXPECT_FALSE(rig.port.SetDtr(false));
  EXPECT_NE(rig.port.OpenNote().find("the reset (DTR) and the flush cannot be sent"),
            std::string::npos)
      << rig.port.OpenNote();
}

// ---- Latency ---------------------------------------------------------------------

// ruva-sim --listen behind a relay that holds every byte 300 ms each way.
// One per case: the simulator serves one connection at a time and may not yet
// have seen the last one close when the relay opens the next.
struct TSlowLink {
  TListeningSim sim{"rfc2217"};
  // Needs the simulator's port, so sim has to be declared first.
  ruva::test::TDelayRelay relay{sim.Port(), 300};
  // Gives the relay's port; with sim.Name() a test would connect directly and see no delay.
  std::string Name() const { return Url("rfc2217", relay.Port()); }
};

TEST(OverASlowLink, TheNegotiationsRoundTripLengthensTheWaits) {
  TSlowLink link;
  TNetRig rig;
  ASSERT_TRUE(rig.port.Open(link.Name(), ruva::link::kAnalyzerSerialSettings))
      << rig.port.OpenFailure();
  // One question and its answer cross the relay once each way: 300 + 300 = 600 ms at the least.
  EXPECT_GE(rig.port.ExtraAnswerMs(), 600) << "the round trip of the negotiation";
  // A tick here is 100 ms, as 1000 ms make 10 ticks in ALatencyInTheNameIsAddedAsItStands. 600 ms
  // therefore add at least 6 ticks, which is more than 5.
  EXPECT_GT(ruva::link::AnswerTicks(ruva::link::kPulseBreakTicks, rig.port),
            ruva::link::kPulseBreakTicks + 5);
  EXPECT_NE(rig.port.OpenNote().find("ms added to each wait for an answer"), std::string::npos);
}

TEST(OverASlowLink, ACaptureArrivesWhole) {
  TSlowLink link;
  ruva::test::TTempDir dir;
  const auto r = RunCli(
      {"capture", "--port", link.Name(), "--test-pattern", "counter", "-o", dir.File("s.DAT")});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rec = Loaded(dir.File("s.DAT"));
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
    ASSERT_EQ(rec.Samples[i], i & 0xFF) << "sample " << i;
}

TEST(OverASlowLink, TheGeneratorsStopIsAnswered) {
  // The generator waits 5 ticks for "D" after its stop byte: less than the
  // round trip alone, unless the round trip is added.
  TSlowLink link;
  TChild cli(RUVA_CLI_PATH, {"pulse", "--port", link.Name(), "--start", "--wait"});
  ASSERT_TRUE(cli.Started());
  // -1 means still running. The 2.5 s leave time for the slow negotiation and the start command,
  // so that the signal comes while the program waits on a running output.
  EXPECT_EQ(cli.Wait(2500), -1) << cli.Err();
  ::kill(cli.Pid(), SIGINT);
  // The shell's convention for a program ended by a signal: 128 + 2 = 130 for SIGINT.
  EXPECT_EQ(cli.Wait(10000), 128 + SIGINT);
  EXPECT_NE(cli.Err().find("the output stopped"), std::string::npos) << cli.Err();
  // A stop byte without an answer ends in a reset of the instrument and a message saying so. No
  // such word here means that the "D" came within the lengthened wait.
  EXPECT_EQ(cli.Err().find("reset"), std::string::npos) << cli.Err();
}

TEST(OverASlowLink, ALatencyInTheNameIsAddedAsItStands) {
  TListeningSim sim("socket");
  TPosixSerialPort port;
  // There is no relay here and loopback adds next to nothing, so the 1000 ms can only come from
  // the name.
  ASSERT_TRUE(port.Open(sim.Name() + "?latency=1000", ruva::link::kAnalyzerSerialSettings));
  EXPECT_EQ(port.ExtraAnswerMs(), 1000);
  EXPECT_EQ(ruva::link::AnswerTicks(ruva::link::kCaptureBreakTicks, port),
            ruva::link::kCaptureBreakTicks + 10);
}

// ---- Faults ----------------------------------------------------------------------

// Accepts one connection, agrees to RFC 2217, takes the arm command, sends
// "D" and part of the samples, and closes: the device going away mid-reply.
class TCutServer {
 public:
  TCutServer() {
    // The socket listens before the thread starts, so a client may connect as soon as the
    // constructor returns. Descriptor and port are also written before the thread exists, and need
    // no lock.
    m_fd = ruva::test::ListenLoopback(&m_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~TCutServer() {
    // Joined before the socket is closed, because Run still uses it. Run's waits are bounded, so
    // this returns even if nobody ever connects.
    m_thread.join();
    ::close(m_fd);
  }
  int Port() const { return m_port; }

 private:
  void Run() {
    // accept4 alone would block for good if the program under test never connected; the poll gives
    // up after 10 s.
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return;
    const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    ruva::link::TRfc2217Server server;
    server.Start();
    int data = 0;
    const auto end = Clock::now() + std::chrono::seconds(10);
    // Counts only data bytes, with the negotiation already taken out by the server object. 7 is
    // the length of the arm command.
    while (data < 7 && Clock::now() < end) {
      // Sent on each pass before waiting again: the client may need these answers before it sends
      // its next bytes.
      auto out = server.TakeOutput();
      // With MSG_NOSIGNAL a client that has gone gives an error instead of a SIGPIPE that would
      // end the whole test program.
      if (!out.empty()) ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, 100) <= 0) continue;
      std::uint8_t buffer[512];
      const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      for (const auto& item : server.Receive(buffer, static_cast<int>(n)))
        data += item.event == ruva::link::TRfc2217Server::EEvent::Data;
    }
    // "D" and 699 samples, far fewer than the 2049 bytes a whole reply has.
    std::vector<std::uint8_t> reply(700, 0x3C);
    reply[0] = 'D';
    // Goes through the server object and not straight to the socket, so that the bytes are framed
    // as RFC 2217 asks.
    server.SendData(reply.data(), static_cast<int>(reply.size()));
    auto out = server.TakeOutput();
    ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
    ::close(c);
  }
  int m_fd = -1;
  int m_port = 0;
  std::thread m_thread;
};

struct TFaultCase {
  const char* label;
  // A function and not a string, so that the free port is looked for when the case runs and not
  // when the tests are registered.
  std::string (*name)();
  const char* message;
  int upToMs;
};

std::string NothingListens() { return Url("rfc2217", ruva::test::FreeLoopbackPort()); }
// The top-level domain .invalid is reserved and never resolves.
std::string DoesNotResolve() { return "socket://no-such-bench.invalid:2000"; }
std::string BadName() { return "rfc2217://127.0.0.1"; }

class OpenFault : public ::testing::TestWithParam<TFaultCase> {};

TEST_P(OpenFault, EndsWithAClearMessageAtOnce) {
  const auto& c = GetParam();
  ruva::test::TTempDir dir;
  const auto start = Clock::now();
  const auto r = RunCli({"capture", "--port", c.name(), "-o", dir.File("x.DAT")});
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  // Even the malformed name gives 3, the status of a port that cannot be opened, and not the 2 of
  // a wrong option.
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // The limit lies below the 5 s allowed for the negotiation, so a case that ran into that time
  // limit would fail here.
  EXPECT_LT(ms, c.upToMs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFault,
    ::testing::Values(TFaultCase{"NothingListens", NothingListens,
                                 "nothing listens at 127.0.0.1:", 3000},
                      TFaultCase{"DoesNotResolve", DoesNotResolve,
                                 "'no-such-bench.invalid' does not resolve", 3000},
                      TFaultCase{"BadName", BadName, "the port number is missing", 3000}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(NetFault, AServerThatNeverNegotiatesIsGivenUpAfterFiveSeconds) {
  ruva::test::TMuteServer mute;
  ruva::test::TTempDir dir;
  const auto start = Clock::now();
  const auto r =
      RunCli({"capture", "--port", Url("rfc2217", mute.Port()), "-o", dir.File("x.DAT")});
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("did not complete the RFC 2217 negotiation within 5 s"), std::string::npos)
      << r.err;
  // The lower bound shows that the program really waited and did not fail at once; the upper one
  // leaves 4 s for a loaded machine.
  EXPECT_GE(ms, 4500);
  EXPECT_LT(ms, 9000);
}

TEST(NetFault, AConnectionBrokenMidReplyIsTheDeviceGoingAway) {
  TCutServer server;
  ruva::test::TTempDir dir;
  const auto r =
      RunCli({"capture", "--port", Url("rfc2217", server.Port()), "-o", dir.File("x.DAT")});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("went away"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.DAT"))) << "no file from a cut reply";
}

}  // namespace
}  // namespace ruva::cli
