// ruva-cli lcd --screen: the screen text of a capture file, on the module
// sizes, and its refusals.

#include <gtest/gtest.h>

#include "analyzer/decoders/BusWriter.h"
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
  // Each sample is read 500 ns into its 10 us step, counted from the start of cycle 3: sample 0 at
  // 500 ns, sample 1 at 10'500 ns.
  const ruva::sim::TScene scene = ruva::sim::MakeLcdScene();
  TAnalyzerState s;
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
  // The last sample of the cycle: the samples after it belong to cycle 4 and would change the
  // screen.
  s.Cursor1 = static_cast<std::int16_t>(ruva::sim::kLcdCycleNs / 10'000 - 1);
  return s;
}

class LcdCli : public ::testing::Test {
 protected:
  ruva::test::TTempDir dir;
  // Built from dir, so dir must stay declared above it: members are initialised in the order of
  // their declaration.
  std::string file = dir.File("lcd.DAT");
  void SetUp() override { dir.Write("lcd.DAT", ruva::test::CaptureFileBytes(SceneCapture())); }
};

TEST_F(LcdCli, ScreenPrintsTheRowsTheSceneWrote) {
  const auto r = RunCli({"lcd", file, "--screen"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "RuVA v0.21      \nLCD demo #3     \n");
  EXPECT_TRUE(r.err.empty());
  const auto wide = RunCli({"lcd", file, "--screen", "--geometry", "20x4"});
  EXPECT_EQ(wide.out, Printed({"RuVA v0.21          ", "LCD demo #3         ", std::string(20, ' '),
                               std::string(20, ' ')}));
  // The size may also be joined with "=" and stand before the file. Eight columns cut "RuVA v0.21"
  // after its eighth character, the dot.
  const auto one = RunCli({"lcd", "--geometry=8x1", file, "--screen"});
  EXPECT_EQ(one.out, "RuVA v0.\n");
}

TEST_F(LcdCli, ADisplaySwitchedOffPrintsItsTextAndSaysSo) {
  test::TLcdWriter bus(2);
  bus.Put(0, 4);
  for (std::uint8_t n : {3, 3, 3, 2}) bus.Nibble(false, false, n);
  for (std::uint8_t b : {0x28, 0x01, 0x06, 0x0C}) bus.Byte(false, b);
  for (char c : std::string("Hello")) bus.Byte(true, static_cast<std::uint8_t>(c));
  // The sample count so far is also the index of the first sample of the next byte. A range ending
  // there takes in the whole text but not the completed display-off command.
  const int lit = bus.Size();
  bus.Byte(false, 0x08);  // display off, the RAM keeps its text
  bus.Put(0, 4);
  TAnalyzerState s = SceneCapture();
  // Just the samples are replaced; the clock and trigger settings stay those of the scene, so the
  // file is written from a complete state.
  s.Samples = test::StateWith(bus.Samples(), 0, 2047).Samples;
  s.Cursor1 = 0;
  s.Cursor2 = 2047;
  dir.Write("off.DAT", ruva::test::CaptureFileBytes(s));
  const auto off = RunCli({"lcd", dir.File("off.DAT"), "--screen"});
  // A display that is off is a result, not an error: status 0, and the note goes to the output
  // after the rows.
  EXPECT_EQ(off.status, 0) << off.err;
  EXPECT_EQ(off.out, "Hello           \n                \ndisplay off\n");
  // Up to before the switch the display is on: the rows alone.
  const auto on =
      RunCli({"lcd", dir.File("off.DAT"), "--screen", "--cursors", "0," + std::to_string(lit)});
  EXPECT_EQ(on.out, "Hello           \n                \n");
}

TEST_F(LcdCli, TheCursorsOptionChoosesTheRange) {
  // Up to the end of the first line: the second is still blank.
  const auto r = RunCli({"lcd", file, "--screen", "--cursors", "0,700"});
  const auto s = SceneCapture();
  TAnalyzerState part = s;
  part.Cursor1 = 0;
  part.Cursor2 = 700;
  EXPECT_EQ(r.out, Printed(decoders::ScreenText(part)));
  // Guards the comparison above, which would also hold if 700 samples already gave the full text.
  EXPECT_NE(r.out, "RuVA v0.21      \nLCD demo #3     \n");
}

TEST_F(LcdCli, WithoutScreenTheReportStaysAsItWas) {
  const auto r = RunCli({"lcd", file});
  EXPECT_EQ(r.out, Printed(decoders::LcdReportLines(SceneCapture())));
}

TEST_F(LcdCli, RefusesSizesThatAreNotOfferedAndGeometryAlone) {
  // A size that is not offered, a word that is no size, and a size without --screen.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"lcd", file, "--screen", "--geometry", "16x3"},
        std::vector<std::string>{"lcd", file, "--screen", "--geometry", "wide"},
        std::vector<std::string>{"lcd", file, "--geometry", "16x2"}}) {
    const auto r = RunCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    // The first line break is the last character, so the message is one line. With an empty err
    // both sides would be npos; the search for the option's name below rules that out.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find("--geometry"), std::string::npos) << r.err;
  }
  EXPECT_EQ(RunCli({"lcd", file, "--screen", "--geometry"}).status, 2);
  const auto help = RunCli({"lcd", "--help"});
  EXPECT_NE(help.out.find("--screen"), std::string::npos);
}

}  // namespace
}  // namespace ruva::analyzer
