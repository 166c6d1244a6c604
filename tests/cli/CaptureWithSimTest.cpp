// ruva-cli against ruva-sim on a pseudo-terminal: the termios port and the
// poll pump, captures written as files the window loads, AUTO-REPT numbering
// and Ctrl+C as BREAK.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "analyzer/decoders/I2cDecoder.h"
#include "cli/CaptureCommand.h"
#include "cli/CliFixture.h"
#include "cli/FileCommands.h"
#include "cli/PollPump.h"
#include "cli/PosixSerialPort.h"
#include "cli/Spawn.h"
#include "link/InstrumentLink.h"
#include "link/TickCounter.h"
#include "support/PtyChild.h"

namespace ruva::cli {
namespace {

using ruva::test::Catches;
using ruva::test::RunCli;
using ruva::test::TChild;
using ruva::test::TSimChild;

// Sent as it stands by PortRig::Arm(), without ruva-cli. The simulator's reply to it is the byte
// 'D' and then 2048 samples.
constexpr std::uint8_t kStartupArm[7] = {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x00};

// ---- The termios port and the pump ------------------------------------------

struct PortRig {
  // The order of these members matters: pump takes port and ticks takes pump, so each must be
  // constructed before the next. Destruction runs the other way, and the simulator goes last.
  TSimChild sim;
  TPosixSerialPort port;
  TPollPump pump{port, 10};
  // The counter switches the pump's ticking on and off, and the pump calls the counter back. This
  // half of the loop is set here, the other half in the constructor, when both objects exist.
  ruva::link::TTickCounter ticks{pump, [this](bool on) { pump.SetTicking(on); }, {}};
  std::vector<std::uint8_t> received;
  // Counts calls of the receive handler, not bytes, and so shows whether a reply came in pieces.
  int chunks = 0;
  // A counter and not a flag, so that a loss reported twice is noticed.
  int lost = 0;

  PortRig() {
    pump.SetTicking(false, [this] { ticks.Tick(); });
    // Handlers run while a wait is pumping, on the members of this object; the rig must therefore
    // stay where it was constructed, as the lambdas hold its address.
    port.SetReceiveHandler([this](const std::uint8_t* d, int n) {
      received.insert(received.end(), d, d + n);
      ++chunks;
    });
    port.SetLostHandler([this] { ++lost; });
  }
  bool Arm() {
    // One byte per call, and a byte that is not accepted ends the sequence at once. WriteOut()
    // follows only after all seven have been taken.
    for (std::uint8_t b : kStartupArm)
      if (port.Send(&b, 1) != 1) return false;
    port.WriteOut();
    return true;
  }
  bool WaitFor(std::size_t n, int ticks10ms = 500) {
    // A loss ends the wait as well, since no further bytes can come. A true result therefore does
    // not prove that n bytes arrived, and the tests check the size or the loss count afterwards.
    return ticks.TimedWait(ticks10ms, [&] { return received.size() >= n || lost; });
  }
};

TEST(PosixPort, ArmIsAnsweredWithDoneAndTheSamplesInChunks) {
  PortRig rig;
  ASSERT_TRUE(rig.port.Open(rig.sim.Device(), ruva::link::kAnalyzerSerialSettings));
  // A refused DTR must not spoil the port: the arm sequence below still goes through it.
  EXPECT_FALSE(rig.port.SetDtr(true)) << "a pty has no modem lines";
  ASSERT_TRUE(rig.Arm());
  // One byte for the 'D' and 2048 for the samples. The exact count on the next line also rules out
  // surplus bytes up to this moment.
  ASSERT_TRUE(rig.WaitFor(2049));
  EXPECT_EQ(rig.received.size(), 2049u);
  EXPECT_EQ(rig.received[0], 'D');
  EXPECT_GT(rig.chunks, 1) << "38400 baud arrives over several reads";
  EXPECT_EQ(rig.lost, 0);
}

TEST(PosixPort, AVanishedDeviceIsNoticedOnceAndClosesThePort) {
  PortRig rig;
  ASSERT_TRUE(rig.port.Open(rig.sim.Device(), ruva::link::kAnalyzerSerialSettings));
  rig.sim.Stop();  // its pty goes away
  // The result is not needed: no byte is expected, and the wait merely gives the pump time to
  // notice the loss.
  rig.WaitFor(1, 300);
  EXPECT_EQ(rig.lost, 1);
  EXPECT_FALSE(rig.port.IsOpen());
  const std::uint8_t b = 0;
  // Sending on the closed port reports 0 bytes taken.
  EXPECT_EQ(rig.port.Send(&b, 1), 0);
}

TEST(PosixPort, WhatIsNoSerialDeviceDoesNotOpen) {
  TPosixSerialPort port;
  EXPECT_FALSE(port.Open("/nonexistent/ttyX", ruva::link::kAnalyzerSerialSettings));
  EXPECT_FALSE(port.OpenFailure().empty());
  // This path exists and can be opened, so it reaches the check for a terminal device, while the
  // first path already fails at opening.
  EXPECT_FALSE(port.Open("/dev/null", ruva::link::kAnalyzerSerialSettings));
  EXPECT_EQ(port.OpenFailure(), "not a serial device");
  EXPECT_FALSE(port.IsOpen());
}

// ---- ruva-cli capture ---------------------------------------------------------

ruva::analyzer::files::TCaptureRecord Loaded(const std::string& path) {
  auto l = LoadCaptureFile(path);
  // EXPECT is used because a fatal assertion cannot stand in a function that returns a value. The
  // message is evaluated only on failure, when the variant does hold the string.
  EXPECT_TRUE(std::holds_alternative<TLoadedCapture>(l)) << std::get<std::string>(l);
  return std::holds_alternative<TLoadedCapture>(l) ? std::get<TLoadedCapture>(l).record
                                                   : ruva::analyzer::files::TCaptureRecord{};
}

TEST(CliCapture, ATestPatternArrivesWholeInAFileTheWindowLoads) {
  TSimChild sim;
  ruva::test::TTempDir dir;
  const auto r = RunCli({"capture", "--port", sim.Device(), "--test-pattern", "aa55", "--remark",
                         "pattern", "-o", dir.File("aa55.DAT")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << "no progress when stderr is no terminal: " << r.err;
  const auto rec = Loaded(dir.File("aa55.DAT"));
  // The pattern starts with 0xAA at even indices, so one lost or doubled byte would shift the rest
  // and fail at the first index affected.
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
    ASSERT_EQ(rec.Samples[i], i % 2 ? 0x55 : 0xAA) << i;
  EXPECT_EQ(rec.SourceMode, 0);
  EXPECT_EQ(rec.TriggerText.Str(), "XXXXXXXX");
  EXPECT_EQ(rec.ClockIndex, 3);
  // Index 1 is the list entry "12,5 %", which puts 2048 / 8 = 256 samples before the trigger. No
  // clock or pre-trigger option was given, so these are the defaults of the command.
  EXPECT_EQ(rec.PreTriggerIndex, 1);
  EXPECT_EQ(rec.Cursor1, 0);
  EXPECT_EQ(rec.Cursor2, 2047);
  EXPECT_EQ(rec.ViewFirst, 0);
  EXPECT_EQ(rec.ViewLast, 2047);
  EXPECT_EQ(rec.Remarks.Str(), "pattern");
}

TEST(CliCapture, TheCounterSceneIsSampledAtTheChosenClock) {
  // The scene counts every 20 us: at 10 us each value shows twice, at 20 us once.
  TSimChild sim({"--scene", "counter"});
  ruva::test::TTempDir dir;
  // Both rounds write c.DAT, so the second also shows that an existing file is replaced.
  for (auto [clock, repeat] : {std::pair{"10 us", 2}, std::pair{"20us", 1}}) {
    const auto r = RunCli({"capture", "--port", sim.Device(), "--clock", clock, "--pretrigger",
                           "0,0 %", "-o", dir.File("c.DAT")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rec = Loaded(dir.File("c.DAT"));
    // At 10 us the capture may begin in the first or second half of a count. If the first two
    // samples are equal, phase is 0; if not, it is 1 and sample 1 already expects (1 + 1) / 2 = 1
    // count more. At 20 us phase is 0 either way.
    int phase = rec.Samples[1] == rec.Samples[0] ? 0 : repeat - 1;
    // The cast wraps the expected count as a byte does: from 254 with two samples per value,
    // sample 4 expects 254 + 2 = 256, which is 0.
    for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
      ASSERT_EQ(rec.Samples[i], static_cast<std::uint8_t>(rec.Samples[0] + (i + phase) / repeat))
          << clock << " sample " << i;
    EXPECT_EQ(rec.PreTriggerIndex, 0);
  }
}

TEST(CliCapture, TheI2cSceneDecodesToItsTransfers) {
  TSimChild sim;
  ruva::test::TTempDir dir;
  ASSERT_EQ(RunCli({"capture", "--port", sim.Device(), "-o", dir.File("i2c.DAT")}).status, 0);
  const auto report = RunCli({"i2c", dir.File("i2c.DAT")}).out;
  EXPECT_NE(report.find("  ADDRESS[0]\t161 A1 10100001  ACK\n"), std::string::npos) << report;
  EXPECT_NE(report.find("  Rd.BYTE[3]\t195 C3 11000011  NACK\n"), std::string::npos) << report;
  // The NACK must be followed directly by the STOP, so a transfer to an address that nobody
  // acknowledges carries no data bytes.
  EXPECT_NE(report.find("  ADDRESS[0]\t144 90 10010000  NACK\n STOP ["), std::string::npos)
      << report;
}

TEST(CliCapture, CountRepeatsAndNumbersTheFiles) {
  TSimChild sim({"--scene", "counter"});
  ruva::test::TTempDir dir;
  const auto r =
      RunCli({"capture", "--port", sim.Device(), "--count", "3", "-o", dir.File("run.DAT")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"run0001.DAT", "run0002.DAT", "run0003.DAT"})
    EXPECT_EQ(std::filesystem::file_size(dir.File(name)), 2329u) << name;
  // With more than one capture only numbered names are written, never the plain one as well.
  EXPECT_FALSE(std::filesystem::exists(dir.File("run.DAT")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("run0004.DAT")));
}

TEST(CliCapture, NumberedPathPutsFourDigitsBeforeTheExtension) {
  // The dot in the directory b.c must not be taken for the start of the extension. The last
  // argument is the number of captures; with 1 the path stays as it is.
  EXPECT_EQ(NumberedPath("a/b.c/run.DAT", 7, 2), "a/b.c/run0007.DAT");
  EXPECT_EQ(NumberedPath("a/b.c/run", 12, 20), "a/b.c/run0012");
  EXPECT_EQ(NumberedPath("run.DAT", 1, 1), "run.DAT");
}

TEST(CliCapture, WithoutAnAnswerToTheBreakItStillEnds) {
  TSimChild sim({"--fault", "silent"});
  ruva::test::TTempDir dir;
  TChild cli(RUVA_CLI_PATH, {"capture", "--port", sim.Device(), "-o", dir.File("x.DAT")});
  // Checked before the signal is sent: without a handler in place SIGINT would end the process by
  // its default action, and no break would be tried.
  ASSERT_TRUE(Catches(cli.Pid(), SIGINT));
  EXPECT_EQ(cli.Wait(300), -1);
  ::kill(cli.Pid(), SIGINT);
  // 128 + 2 for SIGINT, the same status as when the instrument does answer the break; only the
  // message differs.
  EXPECT_EQ(cli.Wait(5000), 130);
  EXPECT_NE(cli.Err().find("no answer to the break"), std::string::npos) << cli.Err();
}

struct TSignalCase {
  const char* name;
  int signo;
  const char* message;
};

class CliCaptureSignal : public ::testing::TestWithParam<TSignalCase> {};

// Ctrl+C, timeout(1)'s SIGTERM and a closed terminal's SIGHUP each stop the
// capture as BREAK does (the trigger word is one the I2C scene never shows),
// and the instrument is idle for the next one.
TEST_P(CliCaptureSignal, StopsLikeBreakAndSaysSo) {
  TSimChild sim;
  ruva::test::TTempDir dir;
  TChild cli(RUVA_CLI_PATH, {"capture", "--port", sim.Device(), "--trigger", "11111100", "-o",
                             dir.File("never.DAT")});
  ASSERT_TRUE(cli.Started());
  ASSERT_TRUE(Catches(cli.Pid(), GetParam().signo));
  EXPECT_EQ(cli.Wait(300), -1) << "still waiting for the trigger";
  ::kill(cli.Pid(), GetParam().signo);
  // The shell's convention for a signal: 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP.
  EXPECT_EQ(cli.Wait(5000), 128 + GetParam().signo);
  EXPECT_EQ(cli.Err(), std::string("ruva-cli: ") + GetParam().message + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("never.DAT")));
  // A second capture from the same simulator succeeds only if the stopped one left it ready to be
  // armed.
  EXPECT_EQ(RunCli({"capture", "--port", sim.Device(), "--test-pattern", "counter", "-o",
                    dir.File("after.DAT")})
                .status,
            0);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CliCaptureSignal,
    ::testing::Values(TSignalCase{"Sigint", SIGINT, "interrupted; the instrument stopped"},
                      TSignalCase{"Sigterm", SIGTERM, "stopped by SIGTERM; the instrument stopped"},
                      TSignalCase{"Sighup", SIGHUP, "stopped by SIGHUP; the instrument stopped"}),
    [](const auto& info) { return std::string(info.param.name); });

// simArgs choose how the simulator misbehaves, args are added to the common capture command, and
// message is all that may appear on stderr after the program's name.
struct TTimeoutCase {
  const char* name;
  std::vector<std::string> simArgs;
  std::vector<std::string> args;
  const char* message;
  int status;  // 1 for the time running out, 3 for a reply that is no capture
};

class CliCaptureGivesUp : public ::testing::TestWithParam<TTimeoutCase> {};

// A capture that does not arrive in time is stopped like BREAK (a reset where
// that is what BREAK comes to), and a reply that is no capture is named; each
// exits with its status and one line, and writes nothing.
TEST_P(CliCaptureGivesUp, WithOneLineAndItsStatus) {
  TSimChild sim(GetParam().simArgs);
  ruva::test::TTempDir dir;
  std::vector<std::string> args{"capture", "--port", sim.Device(), "-o", dir.File("x.DAT")};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  TChild cli(RUVA_CLI_PATH, args);
  // The 10 s are only a bound for the test; each case is expected to end by its own timeout or,
  // for Junk, by the wrong reply.
  EXPECT_EQ(cli.Wait(10000), GetParam().status);
  EXPECT_EQ(cli.Err(), std::string("ruva-cli: ") + GetParam().message + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.DAT")));
}

// The time is repeated in the message as it was typed, so "0,3" keeps its comma. Junk has no
// --timeout, since the first wrong byte ends it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliCaptureGivesUp,
    ::testing::Values(
        TTimeoutCase{"NoTrigger",
                     {},
                     {"--trigger", "11111100", "--timeout", "0.5"},
                     "no capture within 0.5 s; the instrument stopped",
                     1},
        TTimeoutCase{"Silent",
                     {"--fault", "silent"},
                     {"--timeout", "0,3"},
                     "no capture within 0,3 s; no answer to the break; the instrument was reset",
                     1},
        TTimeoutCase{"ShortReply",
                     {"--fault", "short"},
                     {"--test-pattern", "aa55", "--timeout", "2"},
                     "no capture within 2 s; the instrument stopped after 1000 of 2048 samples; "
                     "the instrument was reset",
                     1},
        TTimeoutCase{"Junk",
                     {"--fault", "junk"},
                     {"--test-pattern", "aa55"},
                     "the instrument answered 0x15 instead of D",
                     3}),
    [](const auto& info) { return std::string(info.param.name); });

// On a terminal the progress line says how an unbounded wait ends.
TEST(CliCapture, OnATerminalTheWaitSaysThatCtrlCEndsIt) {
  TSimChild sim;
  ruva::test::TTempDir dir;
  // A pseudo-terminal is needed because the progress line is left out when stderr is no terminal.
  const ruva::test::TPtyChild child = ruva::test::SpawnOnPty(
      RUVA_CLI_PATH,
      {"capture", "--port", sim.Device(), "--trigger", "11111100", "-o", dir.File("never.DAT")},
      false);
  ASSERT_GE(child.pid, 0);
  const pid_t pid = child.pid;
  const int master = child.master;
  std::string shown;
  // Output may arrive in fragments, so it is collected until the words are found. If nothing
  // comes, the loop ends after 100 waits of 50 ms, about 5 s.
  for (int i = 0; i < 100 && shown.find("ends it") == std::string::npos; ++i) {
    pollfd p{master, POLLIN, 0};
    char buffer[256];
    if (::poll(&p, 1, 50) > 0) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::kill(pid, SIGINT);
  // The child is waited for after its SIGINT so that it does not remain as a zombie, and the
  // terminal is closed only then.
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  EXPECT_NE(shown.find("capture 1/1: waiting for the trigger (Ctrl+C ends it)"), std::string::npos)
      << shown;
}

TEST(CliCapture, TimeoutTakesSecondsAboveZero) {
  // The port does not exist, yet the complaint is about the timeout, so the option is checked
  // before any device is opened. The upper limit of 604800 is 7 * 24 * 3600, one week.
  for (const char* bad : {"0", "-1", "x", "1s", "", "1e9"}) {
    const auto r = RunCli({"capture", "--port", "/nonexistent", "--timeout", bad, "-o", "x.DAT"});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.err, "ruva-cli: --timeout takes seconds, more than 0 and at most 604800\n") << bad;
  }
}

}  // namespace
}  // namespace ruva::cli
