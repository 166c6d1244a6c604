// The readouts under the pointer and between the cursors on known square
// waves: pulse width, period, duty, and Δt with 1/Δt.
#include <gtest/gtest.h>

#include "analyzer/view/FakeViewHost.h"
#include "analyzer/view/Readout.h"

namespace ruva::analyzer::view {
namespace {

// CH2 high for `high` samples, then low for `low`, from sample 100 to 1900;
// low outside.
TAnalyzerState Square(int high, int low) {
  TAnalyzerState s = testing::StateWithView(0, 2047);
  s.Samples.fill(0);
  for (int i = 100; i < 1900; ++i)
    if ((i - 100) % (high + low) < high) s.Samples[static_cast<std::size_t>(i)] = 1u << 2;
  return s;
}

TEST(PulseReadout, WidthPeriodAndDutyOfTheStretchUnderThePointer) {
  const TAnalyzerState s = Square(3, 7);  // 10 µs a sample: 30 µs high in 100 µs
  for (int at : {400, 401, 402}) {
    const TPulse p = PulseAt(s, 2, at);
    EXPECT_TRUE(p.high);
    EXPECT_EQ(p.first, 400);
    EXPECT_EQ(p.last, 402);
    ASSERT_TRUE(p.periodSamples);
    EXPECT_EQ(*p.periodSamples, 10);
    EXPECT_EQ(*p.highSamples, 3);
  }
  const TPulse low = PulseAt(s, 2, 405);
  EXPECT_FALSE(low.high);
  EXPECT_EQ(low.first, 403);
  EXPECT_EQ(low.last, 409);
  EXPECT_EQ(*low.periodSamples, 10) << "the high run before it and itself";
  EXPECT_EQ(PulseText(s, PulseAt(s, 2, 401), "CH2"),
            "CH2 high 30 \xC2\xB5s (3 samples)  \xC2\xB7  period 100 \xC2\xB5s (10 kHz)  \xC2\xB7  "
            "duty 30.0 %");
  EXPECT_EQ(PulseText(s, low, "CH2"),
            "CH2 low 70 \xC2\xB5s (7 samples)  \xC2\xB7  period 100 \xC2\xB5s (10 kHz)  \xC2\xB7  "
            "duty 30.0 %");
}

TEST(PulseReadout, RunsToTheBufferEndsHaveNoWidthOrPeriod) {
  const TAnalyzerState s = Square(3, 7);
  const TPulse start = PulseAt(s, 2, 10);
  EXPECT_FALSE(start.whole);
  EXPECT_FALSE(start.periodSamples);
  EXPECT_EQ(start.first, 0);
  EXPECT_EQ(start.last, 99);
  EXPECT_EQ(PulseText(s, start, "CH2"), "CH2 low at least 1.000 ms (runs to the buffer's end)");
  // The first high pulse: whole, but the low run before it reaches sample 0.
  const TPulse first = PulseAt(s, 2, 100);
  EXPECT_TRUE(first.whole);
  EXPECT_TRUE(first.periodSamples) << "a high run's cycle is the low run after it";
  // A low run whose high run before it starts the wave is whole; the one
  // touching the end is not.
  EXPECT_FALSE(PulseAt(s, 2, 2000).whole);
  // A channel that never changes.
  EXPECT_FALSE(PulseAt(s, 5, 1000).whole);
}

TEST(PulseReadout, SampleCountsUnderAnExternalClock) {
  TAnalyzerState s = Square(5, 5);
  s.SourceMode = 1;
  EXPECT_EQ(PulseText(s, PulseAt(s, 2, 502), "SCL"),
            "SCL high 5 samples  \xC2\xB7  period 10 samples  \xC2\xB7  duty 50.0 %");
}

TEST(CursorReadout, DeltaTAndItsInverse) {
  TAnalyzerState s = testing::StateWithView(0, 2047);
  s.Cursor1 = 300;
  s.Cursor2 = 160;
  EXPECT_EQ(CursorDeltaText(s), "\xCE\x94t 1.400 ms   1/\xCE\x94t 714.3 Hz");
  s.Cursor2 = 301;
  EXPECT_EQ(CursorDeltaText(s), "\xCE\x94t 10 \xC2\xB5s   1/\xCE\x94t 100 kHz");
  s.Cursor2 = 300;
  EXPECT_EQ(CursorDeltaText(s), "\xCE\x94t 0 \xC2\xB5s");
  s.SourceMode = 1;
  s.Cursor2 = 350;
  EXPECT_EQ(CursorDeltaText(s), "\xCE\x94 50 samples");
}

}  // namespace
}  // namespace ruva::analyzer::view
