// ruva-cli export read back by GTKWave's own VCD reader: vcd2fst turns our
// file into GTKWave's FST format, fst2vcd turns that back, and every wire
// and every value change must have come through.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "cli/CliFixture.h"
#include "cli/Spawn.h"
#include "support/Programs.h"

namespace ruva::cli {
namespace {

using TChanges = std::map<std::string, std::vector<std::pair<long, char>>>;

// Wire name -> (time, value) of every change of a 1-bit VCD wire.
TChanges ChangesOf(const std::string& vcd) {
  std::map<std::string, std::string> names;  // identifier -> wire name
  TChanges changes;
  std::istringstream in(vcd);
  long now = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "$var") {
      std::string type, size, id, name;
      words >> type >> size >> id >> name;
      names[id] = name;
    } else if (!first.empty() && first[0] == '#') {
      now = std::stol(first.substr(1));
    } else if (!first.empty() && (first[0] == '0' || first[0] == '1') &&
               names.count(first.substr(1))) {
      changes[names[first.substr(1)]].emplace_back(now, first[0]);
    }
  }
  return changes;
}

TEST(GtkwaveReadsTheExport, EveryWireAndChangeComesThroughItsReader) {
  const std::string toFst = ruva::test::FindProgram("vcd2fst"),
                    toVcd = ruva::test::FindProgram("fst2vcd");
  if (toFst.empty() || toVcd.empty())
    GTEST_SKIP() << "GTKWave is not installed (./dev test installs it)";
  ruva::test::TTempDir dir;
  ruva::analyzer::TAnalyzerState s;
  s.SampleTime = 5;  // a period that VCD cannot name: 1 us units, stamps multiplied
  s.TimeUnit = "us";
  s.Cursor2 = 2047;
  s.ViewLast = 2047;
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
    s.Samples[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 13 / 7);
  dir.Write("c.DAT", ruva::test::CaptureFileBytes(s));
  ruva::test::TChild exportRun(RUVA_CLI_PATH,
                               {"export", dir.File("c.DAT"), "--vcd", dir.File("c.vcd")});
  ASSERT_EQ(exportRun.Wait(30000), 0) << exportRun.Err();
  ruva::test::TChild fst(toFst, {dir.File("c.vcd"), dir.File("c.fst")});
  ASSERT_EQ(fst.Wait(30000), 0) << fst.Err();
  ruva::test::TChild back(toVcd, {dir.File("c.fst")});
  ASSERT_EQ(back.Wait(30000), 0) << back.Err();

  const TChanges ours = ChangesOf(dir.Read("c.vcd"));
  ASSERT_EQ(ours.size(), 8u);
  EXPECT_GT(ours.at("CH0").size(), 200u);
  EXPECT_EQ(ChangesOf(back.Out()), ours);
}

}  // namespace
}  // namespace ruva::cli
