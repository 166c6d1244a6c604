// ruva-cli's exit statuses, as ruva-cli --help lists them: one case of the
// table reaches each, the whole program run as a script runs it.

#include <gtest/gtest.h>
#include <signal.h>

#include "analyzer/decoders/BusWriter.h"
#include "cli/CliFixture.h"
#include "cli/Options.h"
#include "cli/Spawn.h"

namespace ruva::cli {
namespace {

using ruva::test::Catches;
using ruva::test::TChild;
using ruva::test::TSimChild;

struct TStatusCase {
  const char* name;
  std::vector<std::string> args;  // SIM: the simulator's device, FILE / STATE: capture files
  int status;
  const char* message;  // on stderr; "" for none
  int signo = 0;        // sent once the capture waits
};

class CliExitStatus : public ::testing::TestWithParam<TStatusCase> {};

// Each case gets its own simulator and temporary folder, so no case sees another's output file.
// The real binary is started as a child process instead of calling RunCli, because a signal and
// the exit status of a process can only be observed from outside.
TEST_P(CliExitStatus, EachListedStatusHasItsCase) {
  const TStatusCase& c = GetParam();
  TSimChild sim({"--no-pacing"});  // the I2C scene, which never shows 11111100
  ruva::test::TTempDir dir;
  dir.Write("c.DAT", ruva::test::CaptureFileBytes(ruva::analyzer::test::StateWith(
                         std::vector<std::uint8_t>(ruva::analyzer::kSampleCount, 1), 0, 2047)));
  // STATE: a sample has no time, so a decoder that needs a rate fails.
  dir.Write("s.DAT",
            ruva::test::CaptureFileBytes(ruva::analyzer::test::StateWith(
                std::vector<std::uint8_t>(ruva::analyzer::kSampleCount, 1), 0, 2047, 5, 1)));
  std::vector<std::string> args = c.args;
  // Only an argument equal to a placeholder is replaced, so options and paths that merely contain
  // one of these words stay as written.
  for (std::string& a : args) {
    if (a == "SIM") a = sim.Device();
    if (a == "FILE") a = dir.File("c.DAT");
    if (a == "STATE") a = dir.File("s.DAT");
    if (a == "OUT") a = dir.File("out.DAT");
  }
  TChild cli(RUVA_CLI_PATH, args);
  ASSERT_TRUE(cli.Started());
  if (c.signo != 0) {
    // The order matters: a SIGTERM that comes before the program handles it would end the process
    // by the default action, with neither the message nor the status 128 + 15 = 143 that the
    // Signal case expects.
    ASSERT_TRUE(Catches(cli.Pid(), c.signo));
    EXPECT_EQ(cli.Wait(300), -1) << "still waiting for the trigger";
    ::kill(cli.Pid(), c.signo);
  }
  EXPECT_EQ(cli.Wait(20000), c.status) << cli.Err();
  // Searching for an empty string succeeds in any text, so a case without a message needs its own
  // branch, which demands that stderr is really empty.
  if (*c.message == '\0')
    EXPECT_EQ(cli.Err(), "");
  else
    EXPECT_NE(cli.Err().find(c.message), std::string::npos) << cli.Err();
}

// The trigger word 11111100 keeps both TimeoutRanOut and Signal waiting: the first ends by its own
// 0.3 s limit, the second only by the signal. MaxRanOut differs in that captures do arrive, but
// two of them pass without the condition being met; both limits end in kExitNotMet.
INSTANTIATE_TEST_SUITE_P(
    Table, CliExitStatus,
    ::testing::Values(
        TStatusCase{"Ok", {"info", "FILE"}, kExitOk, ""},
        TStatusCase{"ConditionMet",
                    {"capture", "--port", "SIM", "--glitch", "CH0:2048", "-o", "OUT"},
                    kExitOk,
                    ""},
        TStatusCase{"MaxRanOut",
                    {"capture", "--port", "SIM", "--dead-line", "CH0", "--max", "2", "-o", "OUT"},
                    kExitNotMet,
                    "not met in 2 captures"},
        TStatusCase{
            "TimeoutRanOut",
            {"capture", "--port", "SIM", "--trigger", "11111100", "--timeout", "0.3", "-o", "OUT"},
            kExitNotMet,
            "no capture within 0.3 s"},
        TStatusCase{
            "BadArguments", {"i2c", "FILE", "--cursors", "9,9999"}, kExitUsage, "--cursors"},
        TStatusCase{"NoPort",
                    {"capture", "--port", "/nonexistent/tty", "-o", "OUT"},
                    kExitNoPort,
                    "cannot open /nonexistent/tty"},
        TStatusCase{"FileUnreadable", {"dump", "/nonexistent/c.DAT"}, kExitFile, "cannot open"},
        TStatusCase{"FileUnwritable",
                    {"export", "FILE", "--csv", "/nonexistent/c.csv"},
                    kExitFile,
                    "/nonexistent/c.csv"},
        TStatusCase{"DecoderFailed",
                    {"decode", "STATE", "-P", "uart:rx=0:baudrate=9600"},
                    kExitDecoder,
                    "Cannot decode without samplerate"},
        TStatusCase{"Signal",
                    {"capture", "--port", "SIM", "--trigger", "11111100", "-o", "OUT"},
                    128 + SIGTERM,
                    "stopped by SIGTERM",
                    SIGTERM}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruva::cli
