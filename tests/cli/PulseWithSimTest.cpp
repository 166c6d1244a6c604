// ruva-cli pulse against ruva-sim on a pseudo-terminal: the stop byte and its
// answer as BREAK has them, and waiting for the end of a burst.

#include <gtest/gtest.h>
#include <signal.h>

#include "cli/CliFixture.h"
#include "cli/Spawn.h"
#include "cli/StopSignals.h"

namespace ruva::cli {
namespace {

using ruva::test::RunCli;
using ruva::test::TChild;
using ruva::test::TSimChild;

// Runs the pulse command against a simulator process of its own per case, over a pseudo-terminal.
// The stop byte must be answered, a burst must be reported when it ends, and a silent or wrong
// answer must end in status 1. The signal test needs ruva-cli as a child process, so that it has a
// pid to signal while it waits.
TEST(CliPulse, StopIsAnsweredByTheInstrument) {
  TSimChild sim;
  const auto r = RunCli({"pulse", "--port", sim.Device(), "--stop"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "output stopped\n");
}

TEST(CliPulse, StopWithoutAnAnswerResetsAndFails) {
  for (const char* fault : {"silent", "junk"}) {
    TSimChild sim({"--fault", fault});
    const auto r = RunCli({"pulse", "--port", sim.Device(), "--stop"});
    EXPECT_EQ(r.status, 3) << fault;
    EXPECT_EQ(r.out, "");
    if (fault == std::string("silent")) {
      EXPECT_NE(r.err.find("no answer to the stop byte; the instrument was reset"),
                std::string::npos)
          << r.err;
    } else {
      // The junk is 15 3F FF before the "D"; on a loaded machine the stop's
      // flush may drop its first bytes, so any of them can be the one named.
      EXPECT_NE(r.err.find("instead of \"D\" to the stop byte; it was reset"), std::string::npos)
          << r.err;
      EXPECT_TRUE(r.err.find("answered 0x15") != std::string::npos ||
                  r.err.find("answered 0x3F") != std::string::npos ||
                  r.err.find("answered 0xFF") != std::string::npos)
          << r.err;
    }
  }
}

TEST(CliPulse, WaitReportsTheEndOfTheBurst) {
  TSimChild sim;
  // 100 pulses of 1 ms.
  const auto r = RunCli({"pulse", "--burst", "100", "--port", sim.Device(), "--start", "--wait"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("start command  33 F8 33 F8 9C FF 0B\n"), std::string::npos) << r.out;
  // The leading line feed requires the report to start a line of its own.
  EXPECT_NE(r.out.find("\nburst done: 100 pulses\n"), std::string::npos) << r.out;
}

TEST(CliPulse, AWrongAnswerEndsTheWaitWithAFailure) {
  TSimChild sim({"--fault", "junk"});
  const auto r = RunCli({"pulse", "--burst", "1", "--port", sim.Device(), "--start", "--wait"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("answered 0x15 instead of \"D\""), std::string::npos) << r.err;
}

TEST(CliPulse, ASignalDuringTheWaitStopsTheOutput) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TSimChild sim;
    TChild cli(RUVA_CLI_PATH, {"pulse", "--port", sim.Device(), "--start", "--wait"});
    ASSERT_TRUE(cli.Started());
    EXPECT_EQ(cli.Wait(400), -1) << "continuous output: the wait goes on";
    ::kill(cli.Pid(), signal);
    EXPECT_EQ(cli.Wait(5000), 128 + signal) << signal;
    EXPECT_NE(cli.Err().find(StoppedBy(signal) + "; the output stopped"), std::string::npos)
        << cli.Err();
  }
}

}  // namespace
}  // namespace ruva::cli
