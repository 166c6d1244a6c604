// The dump's lines: header by mode, the sample lines between the cursors.
#include <gtest/gtest.h>

#include "analyzer/files/Dump.h"

namespace ruva::analyzer::files {
namespace {

using TLines = std::vector<std::string>;

// The samples form a ramp of i * 5 that wraps at 256, so a value tells which sample it came from:
// sample 40 is 200, sample 100 is 500 - 256 = 244.
TAnalyzerState Captured() {
  TAnalyzerState s;
  for (std::size_t i = 0; i < s.Samples.size(); ++i)
    s.Samples[i] = static_cast<std::uint8_t>(i * 5);
  // Breaks the ramp, which would give 185 here, so the expected 165 proves that the dump reads the
  // stored sample.
  s.Samples[37] = 0xA5;
  s.SourceMode = 0;
  s.PreTriggerOffset = 256;
  s.SampleTime = 2;
  return s;
}

// The cursor range includes both ends: with both at 37 it still holds one sample.
TEST(Dump, EqualCursorsGiveOneSampleLine) {
  TAnalyzerState s = Captured();
  s.Cursor1 = s.Cursor2 = 37;
  EXPECT_EQ(DumpLines(s, "XX01XXXX"),
            (TLines{"* DUMP", "* TriggerWord: XX01XXXX", "* TriggerPos.: 256", "* SampleClock: 2us",
                    "", "0037\t165", "", "* END"}));
}

TEST(Dump, CursorsInEitherOrderGiveTheSameDump) {
  TAnalyzerState s = Captured();
  s.Cursor1 = 100;
  s.Cursor2 = 40;
  const TLines forward = DumpLines(s, "X");
  std::swap(s.Cursor1, s.Cursor2);
  EXPECT_EQ(DumpLines(s, "X"), forward);
  // Four header lines and an empty one, then samples 40 to 100 with both ends included, which
  // makes 61, then an empty line and the end mark. The first sample is therefore at index 5 and
  // the last at 5 + 60 = 65.
  ASSERT_EQ(forward.size(), 4u + 1 + 61 + 2);
  EXPECT_EQ(forward[5], "0040\t200");
  EXPECT_EQ(forward[65], "0100\t244");  // 500 mod 256
}

TEST(Dump, FullBufferHas2048NumberedLines) {
  TAnalyzerState s = Captured();
  s.Cursor1 = 2047;
  s.Cursor2 = 0;
  const TLines lines = DumpLines(s, "XXXXXXXX");
  ASSERT_EQ(lines.size(), 5u + 2048 + 2);
  for (int n = 0; n < 2048; ++n) {
    char expect[16];
    std::snprintf(expect, sizeof expect, "%04d\t%03d", n, s.Samples[n]);
    // ASSERT ends the test at the first wrong line instead of reporting up to 2048 of them.
    ASSERT_EQ(lines[5 + n], expect);
  }
  EXPECT_EQ(lines[5], "0000\t000");
  EXPECT_EQ(lines.back(), "* END");
  EXPECT_EQ(lines[lines.size() - 2], "");
}

struct THeaderCase {
  const char* name;
  std::uint8_t mode;
  std::int32_t sampleTime;
  TLines header;  // the lines before the empty one
};

class DumpHeader : public ::testing::TestWithParam<THeaderCase> {};

TEST_P(DumpHeader, FollowsTheSourceMode) {
  TAnalyzerState s = Captured();
  s.SourceMode = GetParam().mode;
  s.SampleTime = GetParam().sampleTime;
  s.PreTriggerOffset = 1792;
  s.Cursor1 = s.Cursor2 = 5;
  TLines lines = DumpLines(s, "  EXT.  ");
  // Keeps the header and the line after it, which must be empty, and drops the sample line and the
  // end mark.
  lines.resize(GetParam().header.size() + 1);
  TLines expect = GetParam().header;
  expect.emplace_back();
  EXPECT_EQ(lines, expect);
}

// Modes 3 and 4 write EXT.+ or EXT.- in place of the trigger word; modes 1 and 2 keep the word
// with its spaces and put the edge in the clock line. Mode 5 has neither line.
INSTANTIATE_TEST_SUITE_P(
    Modes, DumpHeader,
    ::testing::Values(THeaderCase{"state", 5, 1, {"* DUMP", "* State-Mode"}},
                      THeaderCase{"extTriggerFalling10us",
                                  4,
                                  10,
                                  {"* DUMP", "* TriggerWord: EXT.-", "* TriggerPos.: 1792",
                                   "* SampleClock: 10us"}},
                      THeaderCase{"extTriggerRisingMs",
                                  3,
                                  16000,
                                  {"* DUMP", "* TriggerWord: EXT.+", "* TriggerPos.: 1792",
                                   "* SampleClock: 16000us"}},
                      THeaderCase{"extClockRising",
                                  1,
                                  1,
                                  {"* DUMP", "* TriggerWord:   EXT.  ", "* TriggerPos.: 1792",
                                   "* SampleClock: EXT.+"}},
                      THeaderCase{"extClockFalling",
                                  2,
                                  1,
                                  {"* DUMP", "* TriggerWord:   EXT.  ", "* TriggerPos.: 1792",
                                   "* SampleClock: EXT.-"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dump, CursorsOutsideTheBufferAreHeldAtItsEnds) {
  TAnalyzerState s = Captured();
  s.Cursor1 = -7;
  s.Cursor2 = 1;
  const TLines lines = DumpLines(s, "X");
  // Cursor -7 counts as 0, so samples 0 and 1 remain between the five lines before them and the
  // two after.
  ASSERT_EQ(lines.size(), 5u + 2 + 2);
  EXPECT_EQ(lines[5], "0000\t000");
}

}  // namespace
}  // namespace ruva::analyzer::files
