#include <gtest/gtest.h>

#include "analyzer/measure/Measurements.h"

namespace ruva::analyzer::measure {
namespace {

// CH 0: a 50 % square wave of 8 samples, low first; CH 1: high for 2 of every
// 8 samples, from sample 0; CH 7: always low; 10 us per sample.
TAnalyzerState Fixture() {
  TAnalyzerState s;
  s.SampleTime = 10;
  s.TimeUnit = "us";
  for (int i = 0; i < kSampleCount; ++i) {
    std::uint8_t v = 0;
    if ((i / 4) % 2) v |= 0x01;
    if (i % 8 < 2) v |= 0x02;
    s.Samples[static_cast<std::size_t>(i)] = v;
  }
  return s;
}

TEST(Measure, SquareWavePulseTrainAndAQuietChannel) {
  const auto m = MeasureChannels(Fixture(), 0, 63);
  EXPECT_EQ(m[0].rises, 8);  // at 4, 12, ..., 60
  EXPECT_EQ(m[0].falls, 7);
  EXPECT_EQ(m[0].highSamples, 32);
  EXPECT_EQ(m[0].lowSamples, 32);
  ASSERT_TRUE(m[0].periodSamples);
  EXPECT_DOUBLE_EQ(*m[0].periodSamples, 8);
  EXPECT_DOUBLE_EQ(*m[0].duty, 0.5);

  EXPECT_EQ(m[1].rises, 7);  // sample 0 starts high: no edge there
  EXPECT_EQ(m[1].falls, 8);
  EXPECT_EQ(m[1].highSamples, 16);
  EXPECT_DOUBLE_EQ(*m[1].periodSamples, 8);
  EXPECT_DOUBLE_EQ(*m[1].duty, 0.25);

  EXPECT_EQ(m[7].rises + m[7].falls, 0);
  EXPECT_EQ(m[7].lowSamples, 64);
  EXPECT_FALSE(m[7].periodSamples);
  EXPECT_FALSE(m[7].duty);
}

TEST(Measure, OneRisingEdgeGivesNoPeriod) {
  const auto m = MeasureChannels(Fixture(), 0, 7);
  EXPECT_EQ(m[0].rises, 1);
  EXPECT_FALSE(m[0].periodSamples);
}

TEST(Measure, ReportRowsInTheCapturesUnit) {
  const auto lines = MeasureReport(Fixture(), 63, 0);  // cursors in either order
  EXPECT_EQ(lines, MeasureReport(Fixture(), 0, 63));
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "* MEASURE");
  EXPECT_EQ(lines[1], "* Samples: 0000..0063 (64)");
  EXPECT_EQ(lines[2], "* Times in us");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[5], "CH 7  0     0     0us       640us     -         -           -");
  EXPECT_EQ(lines[11], "CH 1  7     8     160us     480us     80us      12.5kHz     25.0%");
  EXPECT_EQ(lines[12], "CH 0  8     7     320us     320us     80us      12.5kHz     50.0%");
  EXPECT_EQ(lines[13], "");
  EXPECT_EQ(lines[14], "* END");
}

TEST(Measure, MillisecondClockAndExternalClock) {
  TAnalyzerState s = Fixture();
  s.SampleTime = 2000;
  s.TimeUnit = "ms";
  EXPECT_EQ(MeasureReport(s, 0, 63)[12],
            "CH 0  8     7     64ms      64ms      16ms      62.5Hz      50.0%");
  s.SourceMode = 1;  // external clock: samples are counted
  s.SampleTime = 1;
  s.TimeUnit = "Sp";
  const auto lines = MeasureReport(s, 0, 63);
  EXPECT_EQ(lines[2], "* Times in samples");
  EXPECT_EQ(lines[12], "CH 0  8     7     32Sp      32Sp      8Sp       0.125/Sp    50.0%");
}

}  // namespace
}  // namespace ruva::analyzer::measure
