// ruva-cli capture until a condition, against ruva-sim's varying scene on a
// pseudo-terminal: the table of conditions, --keep, and the options refused.

#include <gtest/gtest.h>

#include "analyzer/files/CaptureRecord.h"
#include "analyzer/history/VaryingConditions.h"
#include "cli/CliFixture.h"
#include "cli/FileCommands.h"
#include "cli/Spawn.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

namespace ruva::cli {
namespace {

namespace hist = ruva::analyzer::history;
using ruva::test::RunCli;
using ruva::test::TSimChild;
using ruva::test::TVaryingCase;

ruva::analyzer::TAnalyzerState LoadedState(const std::string& path) {
  auto l = LoadCaptureFile(path);
  ruva::analyzer::TAnalyzerState s;
  EXPECT_TRUE(std::holds_alternative<TLoadedCapture>(l)) << std::get<std::string>(l);
  if (auto* c = std::get_if<TLoadedCapture>(&l))
    ruva::analyzer::files::ApplyCaptureRecordToState(c->record, s);
  return s;
}

class CliUntil : public ::testing::TestWithParam<TVaryingCase> {};

TEST_P(CliUntil, StopsAtTheCaptureThatMeetsTheCondition) {
  const TVaryingCase& c = GetParam();
  // The case needs the captures to fall at spread phases of CH7's 7 ms
  // halves. One capture and the work after it take 20.3 ms in the release
  // build, but 21.0 ms in the clang sanitizer build: three halves to 0.1 ms,
  // so there every capture sees the first one's phase, and either the first
  // meets the condition or none of the 40 does.
  if (ruva::test::kUnderSanitizers && std::string_view(c.name) == "DeadLineInAShortCapture")
    GTEST_SKIP() << "the captures' phases do not spread under the sanitizers";
  TSimChild sim({"--scene", "varying", "--no-pacing"});
  ruva::test::TTempDir dir;
  std::vector<std::string> args{"capture", "--port", sim.Device(), "--max", std::to_string(c.max)};
  args.insert(args.end(), c.cliArgs.begin(), c.cliArgs.end());
  args.insert(args.end(), {"-o", dir.File("MET.DAT")});
  const auto r = RunCli(args);
  if (*c.failure) {  // the decoder's message and its own exit status, never "not met"
    EXPECT_EQ(r.status, kExitDecoder) << r.err;
    EXPECT_NE(r.err.find(c.failure), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("capture 1"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("not met"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.Exists("MET.DAT"));
    return;
  }
  if (c.metAt == 0) {
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("not met in " + std::to_string(c.max) + " captures"), std::string::npos)
        << r.err;
    EXPECT_FALSE(dir.Exists("MET.DAT"));
    return;
  }
  ASSERT_EQ(r.status, 0) << r.err;
  if (c.metAt > 0) {
    EXPECT_NE(r.out.find(": capture " + std::to_string(c.metAt) + " met "), std::string::npos)
        << r.out;
  }
  EXPECT_NE(r.out.find(c.met), std::string::npos) << r.out;
  // The file written is the capture that met it: it meets it again on its own.
  ASSERT_TRUE(dir.Exists("MET.DAT"));
  if (c.condition.kind == hist::EStopKind::Change) return;
  if (*c.choice) return;  // the core's test decodes it again
  hist::TCaptureWatch again(hist::TStopRule::Make(c.condition).Value(), c.reports);
  EXPECT_TRUE(again.Next(ruva::analyzer::CaptureOf(LoadedState(dir.File("MET.DAT")))).Value());
  EXPECT_FALSE(dir.Exists("MET0001.DAT"));  // without --keep only the match
}

INSTANTIATE_TEST_SUITE_P(Conditions, CliUntil, ::testing::ValuesIn(ruva::test::VaryingCases()),
                         ruva::test::CaseName);

TEST(CliUntilKeep, WritesEveryCaptureBeforeTheMatchNumbered) {
  TSimChild sim({"--scene", "varying", "--no-pacing"});
  ruva::test::TTempDir dir;
  const auto r = RunCli({"capture", "--port", sim.Device(), "--until", ruva::test::kNack50,
                         "--keep", "-o", dir.File("run.DAT")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (int k = 1; k <= 6; ++k) {
    const std::string name = "run000" + std::to_string(k) + ".DAT";
    ASSERT_TRUE(dir.Exists(name)) << name;
    const auto report = RunCli({"i2c", dir.File(name)}).out;
    EXPECT_EQ(report.find(ruva::test::kNack50), std::string::npos) << name;
  }
  EXPECT_FALSE(dir.Exists("run0007.DAT"));
  EXPECT_NE(RunCli({"i2c", dir.File("run.DAT")}).out.find(ruva::test::kNack50), std::string::npos);
}

// -P adds the lines of sigrok decoders ("i2c-1: Address read: 50") to what
// --until reads; without --report only theirs, with it both.
TEST(CliUntilDecoders, TheDecodersLinesAreMatchedBesideTheNamedReports) {
  struct TCase {
    std::vector<std::string> options;
    int status;
    std::string said;  // in stdout, or in stderr when it failed
  };
  const std::vector<TCase> cases{
      {{"-P", "i2c", "--until", "Address read: 50"},
       0,
       ": capture 1 met report line matches Address read: 50: i2c-1: "},
      {{"-P", "i2c", "--until", "Address write: 51", "--max", "3"}, 1, "not met in 3 captures"},
      // The native report alone is not read once -P is given.
      {{"-P", "i2c", "--until", ruva::test::kNack50, "--max", "8"}, 1, "not met in 8 captures"},
      {{"-P", "i2c", "--report", "i2c", "--until", ruva::test::kNack50, "--max", "8"},
       0,
       ": capture 7 met "},
      {{"-P", "i2c:scl=CH0:sda=CH1", "--until-change", "--max", "3"}, 0, ": capture 2 met "},
  };
  for (const TCase& c : cases) {
    TSimChild sim({"--scene", "varying", "--no-pacing"});
    ruva::test::TTempDir dir;
    std::vector<std::string> args{"capture", "--port", sim.Device()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-o", dir.File("MET.DAT")});
    const auto r = RunCli(args);
    EXPECT_EQ(r.status, c.status) << c.options[3] << ": " << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.said), std::string::npos) << r.out << r.err;
    EXPECT_EQ(dir.Exists("MET.DAT"), c.status == 0);
  }
}

// A decoder of the test data that never returns after its first edge: the
// run ends at the first capture, naming it and the limit.
TEST(CliUntilDecoders, ADecodePastItsLimitEndsTheRun) {
  TSimChild sim({"--scene", "varying", "--no-pacing"});
  ruva::test::TTempDir dir;
  ::setenv("SIGROKDECODE_DIR", RUVA_TEST_DATA "/decoders", 1);
  ruva::test::TChild cli(
      RUVA_CLI_PATH, {"capture", "--port", sim.Device(), "-P", "ruva_loops:d=0", "--until", "never",
                      "--max", "3", "--decode-timeout", "1", "-o", dir.File("M.DAT")});
  ::unsetenv("SIGROKDECODE_DIR");
  EXPECT_EQ(cli.Wait(20000), kExitDecoder) << cli.Err();
  EXPECT_EQ(cli.Err(), "ruva-cli: capture 1: decoder ruva_loops stopped after 1.0 s\n");
  EXPECT_FALSE(dir.Exists("M.DAT"));
}

TEST(CliUntilOptions, AreRefusedBeforeThePortOpens) {
  const std::vector<std::vector<std::string>> bad{
      {"--report", "i2c"},
      {"--max", "3"},
      {"--keep"},
      {"--until", "NACK", "--until-change"},
      {"--until", "("},
      {"--until", "(NACK) \\1"},
      {"--until", ""},
      {"--until", "NACK", "--report", "spi"},
      {"--glitch", "2"},
      {"--glitch", "8:3"},
      {"--glitch", "CH2:1"},
      {"--dead-line", "CH9"},
      {"--dead-line", "1", "--report", "i2c"},
      {"--until", "NACK", "--max", "0"},
      {"--until", "NACK", "--count", "3"},
      {"-P", "no-such-decoder", "--until", "NACK"},
      {"-P", "i2c", "--glitch", "2:3"},
      {"-P", "i2c"},
      {"--until", "NACK", "--decode-timeout", "1"},
      {"-P", "i2c", "--until", "NACK", "--decode-timeout", "0"},
  };
  for (const auto& options : bad) {
    std::vector<std::string> args{"capture", "--port", "/nonexistent/tty"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o", "/nonexistent/x.DAT"});
    const auto r = RunCli(args);
    EXPECT_EQ(r.status, kExitUsage) << options.front() << ": " << r.err;
    EXPECT_EQ(r.err.find("cannot open"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace ruva::cli
