// ruva-cli lcd --screen: the screen text of a capture file, on the module
// sizes, and its refusals.

#include <gtest/gtest.h>

#include "analyzer/decoders/LcdController.h"
#include "analyzer/decoders/LcdDecoder.h"
#include "cli/CliFixture.h"
#include "sim/Scenes.h"

namespace ruva::analyzer {
namespace {

using ruva::test::Printed;
using ruva::test::RunCli;

// Cycle 3 of the simulator's LCD scene, 10 us a sample, the cursors around it.
TAnalyzerState SceneCapture() {
  const ruva::sim::TScene scene = ruva::sim::MakeLcdScene();
  TAnalyzerState s;
  // Sample i is read i * 10 us + 0.5 us into the cycle: sample 0 at 500 ns, sample 1 at 10,500 ns,
  // so not on the step itself.
  for (int i = 0; i < kSampleCount; ++i)
    s.Samples[static_cast<std::size_t>(i)] =
        scene.At(3 * ruva::sim::kLcdCycleNs + i * 10'000 + 500);
  s.ClockRange = 2;
  s.ClockDivider = 20;
  s.PreTriggerCode = 7;
  s.PreTriggerOffset = 256;
  s.TriggerValue = 0xFF;
  s.TriggerMask = 0xFF;
  s.ViewLast = 2047;
  // The division gives the whole 10 us samples in one cycle. Sample 0 is the first of them, so the
  // last has that number less one. Cursor2 keeps its default.
  s.Cursor1 = static_cast<std::int16_t>(ruva::sim::kLcdCycleNs / 10'000 - 1);
  return s;
}

class LcdCli : public ::testing::Test {
 protected:
  ruva::test::TTempDir dir;
  // Declared after dir: members are initialised in this order, and the path is taken from dir.
  std::string file = dir.File("lcd.DAT");
  void SetUp() override { dir.Write("lcd.DAT", ruva::test::CaptureFileBytes(SceneCapture())); }
};

TEST_F(LcdCli, ScreenPrintsTheRowsTheSceneWrote) {
  const auto r = RunCli({"lcd", file, "--screen"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Without --geometry the screen is 16x2: "RuVA v0.21" has 10 characters and is padded with 6
  // blanks.
  EXPECT_EQ(r.out, "RuVA v0.21      \nLCD demo #3     \n");
  EXPECT_TRUE(r.err.empty());
  const auto wide = RunCli({"lcd", file, "--screen", "--geometry", "20x4"});
  EXPECT_EQ(wide.out, Printed({"RuVA v0.21          ", "LCD demo #3         ", std::string(20, ' '),
                               std::string(20, ' ')}));
  // Eight columns cut the text after "v0." and one row drops the second line. The option is also
  // taken with "=" and ahead of the file name.
  const auto one = RunCli({"lcd", "--geometry=8x1", file, "--screen"});
  EXPECT_EQ(one.out, "RuVA v0.\n");
}

TEST_F(LcdCli, TheCursorsOptionChoosesTheRange) {
  // Up to the end of the first line: the second is still blank.
  const auto r = RunCli({"lcd", file, "--screen", "--cursors", "0,700"});
  const auto s = SceneCapture();
  TAnalyzerState part = s;
  part.Cursor1 = 0;
  part.Cursor2 = 700;
  EXPECT_EQ(r.out, Printed(decoders::ScreenText(part)));
  // Rules out a run that ignored --cursors and printed the whole cycle.
  EXPECT_NE(r.out, "RuVA v0.21      \nLCD demo #3     \n");
}

TEST_F(LcdCli, WithoutScreenTheReportStaysAsItWas) {
  const auto r = RunCli({"lcd", file});
  EXPECT_EQ(r.out, Printed(decoders::LcdReportLines(SceneCapture())));
}

TEST_F(LcdCli, RefusesSizesThatAreNotOfferedAndGeometryAlone) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"lcd", file, "--screen", "--geometry", "16x3"},
        std::vector<std::string>{"lcd", file, "--screen", "--geometry", "wide"},
        std::vector<std::string>{"lcd", file, "--geometry", "16x2"}}) {
    const auto r = RunCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    // The first newline is the last character, so the refusal is one line. For an empty text both
    // sides would be npos; the search below catches that.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find("--geometry"), std::string::npos) << r.err;
  }
  EXPECT_EQ(RunCli({"lcd", file, "--screen", "--geometry"}).status, 2);
  const auto help = RunCli({"lcd", "--help"});
  EXPECT_NE(help.out.find("--screen"), std::string::npos);
}

}  // namespace
}  // namespace ruva::analyzer
