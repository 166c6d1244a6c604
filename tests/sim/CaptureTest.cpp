// Captures from the counter scene, checked against a closed-form model of it:
// value(t) = floor(t / 20 µs) & 0xFF, so CH0 rises at odd and falls at even
// multiples of 20 µs.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SimHarness.h"
#include "sim/Capture.h"

namespace ruva::sim {
namespace {

using test::ArmBytes;
using test::kMs;
using test::kSecond;
using test::kUs;

constexpr TNanos kStep = kCounterStepNs;
constexpr TNanos kArmAt = kSecond + 30 * kUs;  // mid-step: the counter shows 0x01

// Slow clocks reach back before time 0, where the counter runs on just the same.
std::uint8_t CounterAt(TNanos t) {
  // Integer division cuts toward zero, but the counter needs the floor. For t = -1 this gives step
  // -1 and the value 0xFF, which is what precedes 0x00.
  const TNanos step = t >= 0 ? t / kStep : -((-t + kStep - 1) / kStep);
  return static_cast<std::uint8_t>(step & 0xFF);
}

// The counter's CH0 edge of one kind at or after t.
TNanos CounterEdgeAtOrAfter(TNanos t, bool rising) {
  // Rounds up to a step boundary, so an edge exactly at t counts. If that step has the wrong
  // parity, the next one is taken. The rounding holds for t from 0 upward.
  TNanos m = (t + kStep - 1) / kStep;
  while ((m % 2 == 1) != rising) ++m;
  return m * kStep;
}

// The six bytes of an arm command, in the order ArmBytes takes them.
struct CaptureCase {
  const char* name;
  std::uint8_t value, mask, divider, range, code, mode;
};

// What a capture must look like: when the trigger sample is taken, how far apart the samples are,
// and where the trigger sits among the 2048.
struct Expected {
  TNanos triggerNs;
  TNanos spacingNs;  // between sample instants
  std::size_t triggerIndex;
};

// Brute force over the closed form, independent of the simulator's search.
Expected Oracle(const CaptureCase& c) {
  // The code counts blocks of 256 samples after the trigger: 7 leaves 256 samples before it, 8
  // leaves none, and 1 leaves 1792. Other codes are not clamped here, so the table keeps to 1 to
  // 8.
  const std::size_t index = 256 * (8 - c.code);
  if (c.range == 0) {  // one sample per edge of one kind: every 40 µs
    // Mode 2 clocks on falling edges; the other external modes in the table, 1 and 5, clock on
    // rising ones.
    const bool rising = c.mode != 2;
    TNanos t = CounterEdgeAtOrAfter(kArmAt, rising);
    while (static_cast<std::uint8_t>(CounterAt(t) | c.mask) != c.value) t += 2 * kStep;
    return {t, 2 * kStep, index};
  }
  // The divider multiplies a unit chosen by the range: 20 in range 2 is 20 x 500 ns = 10 us, and
  // 125 in range 3 is 125 x 4000 ns = 500 us.
  const TNanos period = TNanos{c.divider} * (c.range == 2   ? 500
                                             : c.range == 3 ? 4000
                                             : c.range == 4 ? 16000
                                                            : 64000);
  // The first sample is taken at the arm instant itself, and later ones keep that phase. A trigger
  // edge between two samples therefore counts at the next sample.
  TNanos t = kArmAt;
  if (c.mode == 3 || c.mode == 4) {
    const TNanos edge = CounterEdgeAtOrAfter(kArmAt, c.mode == 3);
    while (t < edge) t += period;
  } else {
    while (static_cast<std::uint8_t>(CounterAt(t) | c.mask) != c.value) t += period;
  }
  return {t, period, index};
}

class SimCaptures : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(SimCaptures, PutTheTriggerWhereItMustBeAndReplyWhenComplete) {
  const CaptureCase& c = GetParam();
  const Expected want = Oracle(c);
  // The simulator runs on its own clock, so the reply can be tested to the nanosecond.
  test::TSimHarness rig(MakeCounterScene());
  rig.SendEndingAt(ArmBytes(c.value, c.mask, c.divider, c.range, c.code, c.mode), kArmAt);

  // With the trigger at index 256, 2047 - 256 = 1791 samples follow it. The capture is complete
  // with the last of them.
  const TNanos lastSampleNs = want.triggerNs + TNanos(2047 - want.triggerIndex) * want.spacingNs;
  EXPECT_TRUE(rig.RunUntil(lastSampleNs - 1).empty()) << "reply before the capture was complete";
  // The reply waits for the later of two events, the last sample and the frame gap after the arm
  // command. The line then needs time for 2049 bytes, the status and 2048 samples.
  rig.RunUntil(std::max(lastSampleNs, kArmAt + kFrameGapNs) + LineTimeNs(2049));
  const auto& reply = rig.Received();
  ASSERT_EQ(reply.size(), 2049u);
  EXPECT_EQ(reply[0], kStatusDone);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    // Both indexes are made signed before the subtraction, because samples ahead of the trigger
    // need a negative offset.
    const TNanos at = want.triggerNs + (TNanos(i) - TNanos(want.triggerIndex)) * want.spacingNs;
    ASSERT_EQ(reply[1 + i], CounterAt(at)) << "sample " << i;
  }
  // The samples after the arm and before the trigger do not match the word.
  const std::size_t afterArm =
      want.triggerIndex -
      std::min<std::size_t>(want.triggerIndex, (want.triggerNs - kArmAt) / want.spacingNs);
  // Modes 3 and 4 trigger on an edge and ignore the word, so neither check applies to them.
  if (c.mode != 3 && c.mode != 4) {
    EXPECT_EQ(reply[1 + want.triggerIndex] | c.mask, c.value);
    // Samples from before the arm may match the word without triggering, so the search starts at
    // the first one after it. With the trigger at index 256 and five sample periods after the arm,
    // that is index 251.
    for (std::size_t i = afterArm; i < want.triggerIndex; ++i)
      ASSERT_NE(reply[1 + i] | c.mask, c.value) << "earlier match at sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SimCaptures,
                         ::testing::Values(
                             // Internal clock, trigger word.
                             CaptureCase{"Word80At10usPre12", 0x80, 0x00, 20, 2, 7, 0},
                             CaptureCase{"Word80At10usPre0", 0x80, 0x00, 20, 2, 8, 0},
                             CaptureCase{"Word80At10usPre87", 0x80, 0x00, 20, 2, 1, 0},
                             CaptureCase{"DontCareHighNibble", 0xF5, 0xF0, 20, 2, 4, 0},
                             CaptureCase{"Bit7At500us", 0xFF, 0x7F, 125, 3, 6, 0},
                             CaptureCase{"Word03At2us", 0x03, 0x00, 4, 2, 7, 0},
                             CaptureCase{"Range4At2ms", 0xB5, 0x00, 125, 4, 5, 0},
                             CaptureCase{"Range5At16ms", 0x71, 0x00, 250, 5, 7, 0},
                             CaptureCase{"AllDontCareAtOnce", 0xFF, 0xFF, 20, 2, 7, 0},
                             // External trigger edge on CH0; the word is ignored.
                             CaptureCase{"EdgeRising", 0x01, 0x00, 20, 2, 7, 3},
                             CaptureCase{"EdgeFalling", 0x01, 0x00, 20, 2, 4, 4},
                             CaptureCase{"EdgeRisingSlowClock", 0x01, 0x00, 125, 3, 7, 3},
                             // External clock on CH0.
                             CaptureCase{"ExtClockRising", 0x81, 0x00, 0, 0, 7, 1},
                             CaptureCase{"ExtClockFalling", 0x80, 0x00, 0, 0, 7, 2},
                             CaptureCase{"StateMode", 0x81, 0x00, 0, 0, 8, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Arm values outside the usual set, with the clock and trigger position they must lead to.
struct OddArm {
  const char* name;
  TArmCommand arm;
  bool external;
  TNanos periodNs;
  std::size_t triggerIndex;
};

class SimOddArmValues : public ::testing::TestWithParam<OddArm> {};

TEST_P(SimOddArmValues, HaveTheDocumentedMeaning) {
  const OddArm& c = GetParam();
  const TSampleClock clock = ClockOf(c.arm);
  EXPECT_EQ(clock.external, c.external);
  // An external clock has no period of its own, so none is compared.
  if (!c.external) {
    EXPECT_EQ(clock.periodNs, c.periodNs);
  }
  EXPECT_EQ(TriggerIndex(c.arm.preTriggerCode), c.triggerIndex);
}

// Divider 0 counts as 256, which gives 256 x 4000 ns. Codes are clamped to 1 to 8, so 0 acts as 1
// (index 1792) and 9 as 8 (index 0).
INSTANTIATE_TEST_SUITE_P(
    Table, SimOddArmValues,
    ::testing::Values(
        OddArm{"DividerZeroIs256", {0xFF, 0xFF, 0, 3, 7, 0}, false, 256 * 4000, 256},
        OddArm{"RangeOneUsesHalfMicroseconds", {0xFF, 0xFF, 10, 1, 7, 0}, false, 5000, 256},
        OddArm{"RangeNineUsesHalfMicroseconds", {0xFF, 0xFF, 10, 9, 7, 0}, false, 5000, 256},
        OddArm{"CodeZeroActsAsOne", {0xFF, 0xFF, 20, 2, 0, 0}, false, 10'000, 1792},
        OddArm{"CodeNineActsAsEight", {0xFF, 0xFF, 20, 2, 9, 0}, false, 10'000, 0},
        OddArm{"RangeZeroIsExternal", {0xFF, 0xFF, 20, 0, 7, 0}, true, 0, 256}),
    [](const auto& info) { return std::string(info.param.name); });

// A word that can never match must give an empty plan; the search has to end rather than go on for
// ever.
TEST(SimCapture, WordTheSceneNeverShowsNeverTriggers) {
  const TScene scene = MakeI2cScene();
  // SCL and SDA are never both low with CH2..CH7 all high.
  EXPECT_FALSE(PlanCapture(scene, {0xFC, 0x00, 20, 2, 7, 0}, kArmAt));
  // A 0 under a mask bit can never compare equal.
  EXPECT_FALSE(PlanCapture(scene, {0x00, 0xFF, 20, 2, 7, 0}, kArmAt));
  // Falling-edge clock on the counter only ever samples even values.
  EXPECT_FALSE(PlanCapture(MakeCounterScene(), {0x81, 0x00, 0, 0, 7, 2}, kArmAt));
}

// The opening samples and the last one, number 2047, are enough to pin down the phase of a
// repeating pattern at both ends.
struct PatternCase {
  std::uint8_t mode;
  std::vector<std::uint8_t> first;
  std::uint8_t at2047;
};

class SimTestPatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(SimTestPatterns, AnswerAtOnceWithTheFixedPattern) {
  const PatternCase& c = GetParam();
  test::TSimHarness rig(MakeI2cScene());
  rig.SendEndingAt(ArmBytes(0xFF, 0xFF, 0x14, 0x02, 0x07, c.mode), kArmAt);
  // No sampling time is allowed for here: the reply is due straight after the frame gap, whatever
  // the scene shows.
  rig.RunUntil(kArmAt + kFrameGapNs + LineTimeNs(2049));
  const auto& reply = rig.Received();
  ASSERT_EQ(reply.size(), 2049u);
  EXPECT_EQ(reply[0], kStatusDone);
  EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), reply.begin() + 1));
  // The status byte comes first, so sample 2047 is at index 2048.
  EXPECT_EQ(reply[2048], c.at2047);
  const std::vector<std::uint8_t> samples(reply.begin() + 1, reply.end());
  EXPECT_EQ(samples, TestPattern(c.mode));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimTestPatterns,
    ::testing::Values(PatternCase{7, {0x00, 0x01, 0x02, 0x03}, 0xFF},
                      PatternCase{8, {0xAA, 0x55, 0xAA, 0x55}, 0x55},
                      PatternCase{
                          9, {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F, 0xFE}, 0x7F}));

TEST(SimTestPatterns, CounterWrapsEvery256) {
  const auto counter = TestPattern(7);
  ASSERT_EQ(counter.size(), kSampleCount);
  EXPECT_EQ(counter[256], 0x00);
  // 0x1FF is 511, the end of the second run of 256. Mode 6 has no pattern, which shows as an empty
  // result.
  EXPECT_EQ(counter[0x1FF], 0xFF);
  EXPECT_TRUE(TestPattern(6).empty());
}

}  // namespace
}  // namespace ruva::sim
