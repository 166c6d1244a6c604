#include <gtest/gtest.h>

#include "analyzer/measure/Measurements.h"

namespace ruva::analyzer::measure {
namespace {

// CH 0: a 50 % square wave of 8 samples, low first; CH 1: high for 2 of every
// 8 samples, from sample 0; CH 2: low but for a one-sample glitch at 30 and a
// three-sample pulse at 40; CH 7: always low; 10 us per sample.
TAnalyzerState Fixture() {
  TAnalyzerState s;
  s.SampleTime = 10;
  s.TimeUnit = "us";
  for (int i = 0; i < kSampleCount; ++i) {
    std::uint8_t v = 0;
    if ((i / 4) % 2) v |= 0x01;
    if (i % 8 < 2) v |= 0x02;
    if (i == 30 || (i >= 40 && i < 43)) v |= 0x04;
    s.Samples[static_cast<std::size_t>(i)] = v;
  }
  return s;
}

TEST(Measure, SquareWavePulseTrainGlitchAndAQuietChannel) {
  const auto m = MeasureChannels(Fixture(), 0, 63);
  EXPECT_EQ(m[0].rises, 8);  // at 4, 12, ..., 60
  EXPECT_EQ(m[0].falls, 7);
  EXPECT_EQ(m[0].highSamples, 32);
  EXPECT_EQ(m[0].lowSamples, 32);
  ASSERT_TRUE(m[0].periodSamples);
  EXPECT_DOUBLE_EQ(*m[0].periodSamples, 8);
  EXPECT_DOUBLE_EQ(*m[0].duty, 0.5);
  ASSERT_TRUE(m[0].highPulse && m[0].lowPulse);
  EXPECT_EQ(m[0].highPulse->shortest, 4);
  EXPECT_EQ(m[0].highPulse->longest, 4);
  EXPECT_EQ(m[0].lowPulse->shortest, 4);  // 0..3 is cut by the cursor: no pulse

  EXPECT_EQ(m[1].rises, 7);  // sample 0 starts high: no edge there
  EXPECT_EQ(m[1].falls, 8);
  EXPECT_EQ(m[1].highSamples, 16);
  EXPECT_DOUBLE_EQ(*m[1].periodSamples, 8);
  EXPECT_DOUBLE_EQ(*m[1].duty, 0.25);
  EXPECT_EQ(m[1].highPulse->longest, 2);
  EXPECT_EQ(m[1].lowPulse->shortest, 6);

  // The glitch is the shortest high pulse; the low runs between the two
  // pulses count, the ones cut by the cursors do not.
  ASSERT_TRUE(m[2].highPulse && m[2].lowPulse);
  EXPECT_EQ(m[2].highPulse->shortest, 1);
  EXPECT_EQ(m[2].highPulse->longest, 3);
  EXPECT_EQ(m[2].lowPulse->shortest, 9);  // 31..39
  EXPECT_EQ(m[2].lowPulse->longest, 9);

  EXPECT_EQ(m[7].rises + m[7].falls, 0);
  EXPECT_EQ(m[7].lowSamples, 64);
  EXPECT_FALSE(m[7].periodSamples);
  EXPECT_FALSE(m[7].duty);
  EXPECT_FALSE(m[7].highPulse);
  EXPECT_FALSE(m[7].lowPulse);
}

TEST(Measure, OneRisingEdgeGivesNoPeriodAndARunToTheCursorNoPulse) {
  const auto m = MeasureChannels(Fixture(), 0, 7);
  EXPECT_EQ(m[0].rises, 1);
  EXPECT_FALSE(m[0].periodSamples);
  EXPECT_FALSE(m[0].highPulse);  // 4..7 runs into the cursor
  EXPECT_FALSE(m[0].lowPulse);   // 0..3 starts at it
}

TEST(Measure, ReportTablesInTheCapturesUnit) {
  const auto lines = MeasureReport(Fixture(), 63, 0);  // cursors in either order
  EXPECT_EQ(lines, MeasureReport(Fixture(), 0, 63));
  const std::vector<std::string> expected{"* MEASURE",
                                          "* Samples: 0000..0063 (64)",
                                          "* Times in us",
                                          "",
                                          "CH    RISE  FALL    PERIOD      FREQ   DUTY",
                                          "CH 7     0     0         -         -      -",
                                          "CH 6     0     0         -         -      -",
                                          "CH 5     0     0         -         -      -",
                                          "CH 4     0     0         -         -      -",
                                          "CH 3     0     0         -         -      -",
                                          "CH 2     2     2       100     10kHz  10.0%",
                                          "CH 1     7     8        80   12.5kHz  25.0%",
                                          "CH 0     8     7        80   12.5kHz  50.0%",
                                          "",
                                          "               HIGH                     LOW",
                                          "CH     TOTAL SHORTEST LONGEST   TOTAL SHORTEST LONGEST",
                                          "CH 7       0        -       -     640        -       -",
                                          "CH 6       0        -       -     640        -       -",
                                          "CH 5       0        -       -     640        -       -",
                                          "CH 4       0        -       -     640        -       -",
                                          "CH 3       0        -       -     640        -       -",
                                          "CH 2      40       10      30     600       90      90",
                                          "CH 1     160       20      20     480       60      60",
                                          "CH 0     320       40      40     320       40      40",
                                          "",
                                          "* END"};
  EXPECT_EQ(lines, expected);
}

// The unit follows the clock; with an external clock and in STATE a sample
// has no duration, so times are counted in samples whatever SampleTime holds.
struct TUnitCase {
  const char* name;
  std::uint8_t mode;
  std::int32_t sampleTime;
  const char* unitLine;
  const char* edgeRow;   // CH 0
  const char* pulseRow;  // CH 0
};

class MeasureUnit : public ::testing::TestWithParam<TUnitCase> {};

TEST_P(MeasureUnit, TimesInTheUnitOfTheMode) {
  const TUnitCase& c = GetParam();
  TAnalyzerState s = Fixture();
  s.SourceMode = c.mode;
  s.SampleTime = c.sampleTime;
  const auto lines = MeasureReport(s, 0, 63);
  EXPECT_EQ(lines[2], c.unitLine);
  EXPECT_EQ(lines[12], c.edgeRow);
  EXPECT_EQ(lines[23], c.pulseRow);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MeasureUnit,
    ::testing::Values(TUnitCase{"milliseconds", 0, 2000, "* Times in ms",
                                "CH 0     8     7        16    62.5Hz  50.0%",
                                "CH 0      64        8       8      64        8       8"},
                      TUnitCase{"externalClock", 1, 1, "* Times in samples",
                                "CH 0     8     7         8  0.125/Sp  50.0%",
                                "CH 0      32        4       4      32        4       4"},
                      TUnitCase{"stateKeepsNoTime", 5, 20, "* Times in samples",
                                "CH 0     8     7         8  0.125/Sp  50.0%",
                                "CH 0      32        4       4      32        4       4"}),
    [](const auto& info) { return std::string(info.param.name); });

// The widest numbers there are stay inside the report pane: the slowest
// clock of each unit, the whole buffer, one channel high but for one sample,
// one toggling every sample (the longest period text).
TEST(Measure, EveryLineFitsThePane) {
  for (std::int32_t sampleTime : {999, 16000, 2}) {
    for (std::uint8_t mode : {0, 5}) {
      TAnalyzerState s;
      s.SourceMode = mode;
      s.SampleTime = sampleTime;
      for (int i = 0; i < kSampleCount; ++i) {
        std::uint8_t v = 0;
        if (i != 1000) v |= 0x01;
        if (i % 2) v |= 0x02;
        if (i % 3 == 0) v |= 0x04;
        if (i == 1 || i == 2046) v |= 0x08;
        s.Samples[static_cast<std::size_t>(i)] = v;
      }
      for (const std::string& line : MeasureReport(s, 0, kSampleCount - 1))
        EXPECT_LE(line.size(), kMeasureReportWidth) << line;
    }
  }
}

}  // namespace
}  // namespace ruva::analyzer::measure
