// The capture value the core reads instead of the window's state record:
// what CaptureOf keeps, the cursor range, and that the readers of a capture
// and a range say what they say of the state with those cursors.

#include <gtest/gtest.h>

#include <cstdint>

#include "analyzer/acquisition/Capture.h"
#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdDecoder.h"

namespace ruva::analyzer {
namespace {

struct TModeTime {
  std::uint8_t mode;
  bool timed;
};

class CaptureOfMode : public ::testing::TestWithParam<TModeTime> {};

TEST_P(CaptureOfMode, KeepsSamplesModeTriggerAndTimeOnlyWhenTheClockGivesOne) {
  TAnalyzerState s;
  for (int i = 0; i < kSampleCount; ++i)
    s.Samples[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
  s.SourceMode = GetParam().mode;
  s.SampleTime = 20;
  s.PreTriggerOffset = 768;
  s.Cursor1 = 5;  // what the capture does not carry
  s.DragActive = 1;
  const TCapture c = CaptureOf(s);
  EXPECT_EQ(c.samples, s.Samples);
  EXPECT_EQ(ModeByte(c.mode), s.SourceMode);
  EXPECT_EQ(c.triggerPosition, 768);
  EXPECT_EQ(c.sampleTimeUs.has_value(), GetParam().timed);
  EXPECT_EQ(SamplePeriodUs(c), GetParam().timed ? 20 : 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, CaptureOfMode,
                         ::testing::Values(TModeTime{0, true}, TModeTime{1, false},
                                           TModeTime{2, false}, TModeTime{3, true},
                                           TModeTime{4, true}, TModeTime{5, false},
                                           TModeTime{7, true}));

TEST(Capture, AFractionalSampleTimeRoundsToTheNearestWholeMicrosecond) {
  TCapture c;
  c.sampleTimeUs = 62.5;
  EXPECT_EQ(SamplePeriodUs(c), 63);
  c.sampleTimeUs = 0.4;
  EXPECT_EQ(SamplePeriodUs(c), 0);  // no whole microsecond: the writers take it as untimed
}

TEST(Capture, CursorRangeIsOrderedAndClampedIntoTheBuffer) {
  const struct {
    int c1, c2;
    TSampleRange range;
  } cases[] = {{10, 20, {10, 20}},
               {20, 10, {10, 20}},
               {-5, 3000, {0, 2047}},
               {7, 7, {7, 7}},
               {2047, 0, {0, 2047}}};
  for (const auto& k : cases) {
    TAnalyzerState s;
    s.Cursor1 = static_cast<std::int16_t>(k.c1);
    s.Cursor2 = static_cast<std::int16_t>(k.c2);
    EXPECT_EQ(CursorRange(s), k.range) << k.c1 << ", " << k.c2;
  }
  EXPECT_EQ(kWholeBuffer.Length(), kSampleCount);
}

// A busy bus: every channel toggles at its own rate, so each range cuts
// strobes and clock phases differently.
TAnalyzerState Busy(std::uint8_t mode) {
  TAnalyzerState s;
  for (int i = 0; i < kSampleCount; ++i) {
    std::uint8_t v = 0;
    for (int ch = 0; ch < 8; ++ch)
      if ((i / (ch + 2) + ch) % 2) v |= static_cast<std::uint8_t>(1u << ch);
    s.Samples[static_cast<std::size_t>(i)] = v;
  }
  s.SourceMode = mode;
  s.SampleTime = 10;
  return s;
}

TEST(Capture, ARangeReadsAsTheStateWithThoseCursors) {
  const TSampleRange ranges[] = {{0, 2047}, {100, 900}, {1999, 2047}, {0, 1}, {2046, 2047}};
  for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{5}}) {
    TAnalyzerState s = Busy(mode);
    const TCapture c = CaptureOf(s);
    for (const TSampleRange r : ranges) {
      s.Cursor1 = static_cast<std::int16_t>(r.last);  // either order
      s.Cursor2 = static_cast<std::int16_t>(r.first);
      const auto at = ::testing::Message()
                      << "mode " << int(mode) << ", " << r.first << ".." << r.last;
      EXPECT_EQ(decoders::DecodeI2c(c, r), decoders::DecodeI2c(s)) << at;
      EXPECT_EQ(decoders::DecodeLcd(c, r), decoders::DecodeLcd(s)) << at;
      EXPECT_EQ(decoders::I2cReportLines(c, r), decoders::I2cReportLines(s)) << at;
      EXPECT_EQ(decoders::LcdReportLines(c, r), decoders::LcdReportLines(s)) << at;
    }
  }
}

}  // namespace
}  // namespace ruva::analyzer
