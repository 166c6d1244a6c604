// ruva-cli capture until a condition, against ruva-sim's varying scene on a
// pseudo-terminal: the table of conditions, --keep, and the options refused.

#include <gtest/gtest.h>

#include "analyzer/files/CaptureRecord.h"
#include "analyzer/history/VaryingConditions.h"
#include "cli/CliFixture.h"
#include "cli/FileCommands.h"
#include "cli/Spawn.h"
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
  if (auto* c = std::get_if<TLoadedCapture>(&l)) ruva::analyzer::files::ApplyCaptureRecordToState(c->record, s);
  return s;
}

class CliUntil : public ::testing::TestWithParam<TVaryingCase> {};

TEST_P(CliUntil, StopsAtTheCaptureThatMeetsTheCondition) {
  const TVaryingCase& c = GetParam();
  TSimChild sim({"--scene", "varying", "--no-pacing"});
  ruva::test::TTempDir dir;
  std::vector<std::string> args{"capture", "--port", sim.Device(), "--max", std::to_string(c.max)};
  args.insert(args.end(), c.cliArgs.begin(), c.cliArgs.end());
  args.insert(args.end(), {"-o", dir.File("MET.DAT")});
  const auto r = RunCli(args);
  if (c.metAt == 0) {
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("not met in " + std::to_string(c.max) + " captures"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.Exists("MET.DAT"));
    return;
  }
  ASSERT_EQ(r.status, 0) << r.err;
  if (c.metAt > 0) {
    EXPECT_NE(r.out.find(": capture " + std::to_string(c.metAt) + " met "), std::string::npos) << r.out;
  }
  EXPECT_NE(r.out.find(c.met), std::string::npos) << r.out;
  // The file written is the capture that met it: it meets it again on its own.
  ASSERT_TRUE(dir.Exists("MET.DAT"));
  if (c.condition.kind == hist::EStopKind::Change) return;
  hist::TCaptureWatch again(std::get<hist::TStopRule>(hist::TStopRule::Make(c.condition)), c.reports);
  EXPECT_TRUE(again.Next(LoadedState(dir.File("MET.DAT"))));
  EXPECT_FALSE(dir.Exists("MET0001.DAT"));  // without --keep only the match
}

INSTANTIATE_TEST_SUITE_P(Conditions, CliUntil, ::testing::ValuesIn(ruva::test::VaryingCases()), ruva::test::CaseName);

TEST(CliUntilKeep, WritesEveryCaptureBeforeTheMatchNumbered) {
  TSimChild sim({"--scene", "varying", "--no-pacing"});
  ruva::test::TTempDir dir;
  const auto r = RunCli({"capture", "--port", sim.Device(), "--until", ruva::test::kNack50, "--keep", "-o",
                         dir.File("run.DAT")});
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

TEST(CliUntilOptions, AreRefusedBeforeThePortOpens) {
  const std::vector<std::vector<std::string>> bad{
      {"--report", "i2c"},
      {"--max", "3"},
      {"--keep"},
      {"--until", "NACK", "--until-change"},
      {"--until", "("},
      {"--until", ""},
      {"--until", "NACK", "--report", "spi"},
      {"--glitch", "2"},
      {"--glitch", "8:3"},
      {"--glitch", "CH2:1"},
      {"--dead-line", "CH9"},
      {"--dead-line", "1", "--report", "i2c"},
      {"--until", "NACK", "--max", "0"},
      {"--until", "NACK", "--count", "3"},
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
