// The instrument model on a fake clock: breaks, pulses, faults, the reset,
// the pace of the line, and input it must survive.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SimHarness.h"

namespace ruva::sim {
namespace {

using test::ArmBytes;
using test::kBreak;
using test::kMs;
using test::kSecond;
using test::kUs;
using test::TSimHarness;

// Drives the simulated instrument through TSimHarness on a clock that moves only when a test says
// so. A test queues bytes with SendEndingAt, advances time with RunUntil, which returns the bytes
// that arrived during that call, and then looks at Phase, Received or Arrivals. A command takes
// effect once silence has ended its frame, so expected times are built from the frame gap, the
// reply time and the delays under test. Captures and patterns answer with a status byte and 2048
// samples, which is why 2049 recurs.
constexpr TNanos kT0 = kSecond;
const std::vector<std::uint8_t> kStartUpArm = ArmBytes(0xFF, 0xFF, 0x14, 0x02, 0x07, 0x00);
// A word the counter shows, on a clock that never samples it: no trigger.
const std::vector<std::uint8_t> kNeverArm = ArmBytes(0x81, 0x00, 0, 0, 7, 2);
// Line time of a full reply at 3840 bytes per second, which is 38400 baud with ten bits to a byte:
// 2049 / 3840 s = 533.59375 ms.
constexpr TNanos kReplyNs = 2049 * kSecond / 3840;

// Builds the seven bytes of a pulse command, with the three counts low byte first and the mode
// last.
std::vector<std::uint8_t> PulseBytes(std::uint32_t ti, std::uint32_t tp, std::uint32_t burst,
                                     std::uint8_t mode) {
  // A count n is sent as 65536 - n: 1997 becomes 0xF833 and goes out as 33 F8. The cast wraps
  // 65536 - 0 to 0, so 0 and 65536 give different words only for n from 1 up; 65536 itself is sent
  // as 00 00.
  auto word = [](std::uint32_t n) { return static_cast<std::uint16_t>(65536 - n); };
  return {std::uint8_t(word(ti)),
          std::uint8_t(word(ti) >> 8),
          std::uint8_t(word(tp)),
          std::uint8_t(word(tp) >> 8),
          std::uint8_t(word(burst)),
          std::uint8_t(word(burst) >> 8),
          mode};
}

// ---- Breaks ---------------------------------------------------------------

TEST(SimBreak, BeforeTheTriggerAnswersWithTheHistoryUpToTheBreak) {
  TSimHarness rig(MakeCounterScene());
  rig.SendEndingAt(kNeverArm, kT0);
  EXPECT_TRUE(rig.RunUntil(kT0 + 30 * kSecond).empty());
  EXPECT_EQ(rig.Sim().Phase(), EPhase::Armed);

  // The break falls at a known time, so the last sample of the history can be computed from it
  // below.
  const TNanos breakAt = rig.Now() + 5 * kMs;
  rig.SendEndingAt(kBreak, breakAt);
  const auto reply = rig.RunUntil(breakAt + kFrameGapNs + kReplyNs + kMs);
  ASSERT_EQ(reply.size(), 2049u);
  EXPECT_EQ(reply[0], kStatusDone);
  EXPECT_LT(rig.Arrivals()[0], breakAt + 100 * kMs);  // well inside the analyzer's 1.2 s
  // Falling edges of CH0 every 40 µs: consecutive even values, the last one
  // the value at the last edge before the break.
  const TNanos lastEdge = breakAt / (2 * kCounterStepNs) * (2 * kCounterStepNs);
  // The edge time is breakAt rounded down to a whole 40 µs period, so dividing it by the 20 µs
  // step gives an even count. The reply holds only the low byte of that count.
  EXPECT_EQ(reply[2048], static_cast<std::uint8_t>(lastEdge / kCounterStepNs));
  // Starts at 2 because reply[0] is the status and reply[1] has no sample before it. The cast
  // keeps the difference right where the byte wraps from 254 to 0.
  for (std::size_t i = 2; i <= 2048; ++i)
    ASSERT_EQ(static_cast<std::uint8_t>(reply[i] - reply[i - 1]), 2) << i;
  EXPECT_EQ(rig.Sim().Phase(), EPhase::Idle);
}

TEST(SimBreak, WhenIdleAnswersD) {
  TSimHarness rig(MakeI2cScene());
  rig.SendEndingAt(kBreak, kT0);
  EXPECT_EQ(rig.RunUntil(kT0 + 100 * kMs), std::vector<std::uint8_t>{kStatusDone});
}

TEST(SimBreak, WhileAReplyGoesOutIsIgnored) {
  TSimHarness rig(MakeI2cScene());
  rig.SendEndingAt(ArmBytes(0xFF, 0xFF, 0x14, 0x02, 0x07, 0x08), kT0);  // reply starts at once
  rig.RunUntil(kT0 + kFrameGapNs + 100 * kMs);
  // By now the reply has been going out for 100 ms of its 534 ms. Exactly 2049 bytes in the end
  // means the break neither cut the reply nor added a status byte of its own.
  rig.SendEndingAt(kBreak, rig.Now());
  rig.RunUntil(kT0 + 2 * kSecond);
  EXPECT_EQ(rig.Received().size(), 2049u);
}

TEST(SimBreak, ImmediatelyFollowedByACommandRunsBoth) {
  TSimHarness rig(MakeI2cScene());
  std::vector<std::uint8_t> bytes = kBreak;
  const auto pattern = ArmBytes(0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07);
  // The break and the arm form one frame of eight bytes with no pause between them, so a single
  // frame must yield two commands, answered in order.
  bytes.insert(bytes.end(), pattern.begin(), pattern.end());
  rig.SendEndingAt(bytes, kT0);
  rig.RunUntil(kT0 + 2 * kSecond);
  ASSERT_EQ(rig.Received().size(), 1u + 2049u);
  EXPECT_EQ(rig.Received()[0], kStatusDone);
  EXPECT_EQ(rig.Received()[1], kStatusDone);
  // Two status bytes come first, so sample n sits at index 2 + n, and in this pattern sample 0x42
  // has the value 0x42.
  EXPECT_EQ(rig.Received()[2 + 0x42], 0x42);  // the counter pattern
}

// ---- Pulses ---------------------------------------------------------------

struct BurstCase {
  const char* name;
  std::uint32_t ti, tp, burst;
  std::uint8_t mode;
  // Equals (time of ti + time of tp) * burst. The fine values in the table fit (n + 3) / 4 µs, so
  // 1997 gives 500 µs, and the coarse ones fit n * 125 µs, so 80 gives 10 ms.
  TNanos durationNs;
};

class SimBursts : public ::testing::TestWithParam<BurstCase> {};

// Brackets the answer from both sides: nothing one nanosecond before the burst is over, and the
// status byte no later than one byte time after it. The duration counts from kT0, the end of the
// command's last byte, so the frame gap must not be added to it.
TEST_P(SimBursts, AnswerDAfterTheirTimeAndNotBefore) {
  const BurstCase& c = GetParam();
  TSimHarness rig(MakeI2cScene());
  rig.SendEndingAt(PulseBytes(c.ti, c.tp, c.burst, c.mode), kT0);
  EXPECT_TRUE(rig.RunUntil(kT0 + c.durationNs - 1).empty());
  EXPECT_EQ(rig.Sim().Phase(), EPhase::Pulsing);
  EXPECT_EQ(rig.RunUntil(kT0 + c.durationNs + LineTimeNs(1)),
            std::vector<std::uint8_t>{kStatusDone});
  EXPECT_EQ(rig.Sim().Phase(), EPhase::Idle);
}

INSTANTIATE_TEST_SUITE_P(Table, SimBursts,
                         ::testing::Values(
                             // 1997 fine = 500 µs: 100 periods of 1 ms.
                             BurstCase{"StartUpValuesFine", 1997, 1997, 100, 11, 100 * kMs},
                             // fine 1 = 1 µs, 5 = 2 µs: 20000 periods of 3 µs.
                             BurstCase{"ShortestFineCounts", 1, 5, 20000, 11, 60 * kMs},
                             // coarse 80 = 10 ms, 40 = 5 ms: 3 periods of 15 ms.
                             BurstCase{"Coarse", 80, 40, 3, 13, 45 * kMs},
                             // 65536 coarse = 8.192 s each way, once.
                             BurstCase{"LongestCoarse", 65536, 65536, 1, 13, 16'384 * kMs}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimPulses, ContinuousRunUntilTheBreak) {
  TSimHarness rig(MakeI2cScene());
  // The same counts in mode 11 would be over after 100 ms. Mode 10 must not stop at the burst
  // count, hence a full minute without an answer.
  rig.SendEndingAt(PulseBytes(1997, 1997, 100, 10), kT0);
  EXPECT_TRUE(rig.RunUntil(kT0 + 60 * kSecond).empty());
  EXPECT_EQ(rig.Sim().Phase(), EPhase::Pulsing);
  rig.SendEndingAt(kBreak, rig.Now() + kMs);
  EXPECT_EQ(rig.RunUntil(rig.Now() + 100 * kMs), std::vector<std::uint8_t>{kStatusDone});
  EXPECT_EQ(rig.Sim().Phase(), EPhase::Idle);
}

TEST(SimPulses, NewCommandReplacesARunningOneSilently) {
  TSimHarness rig(MakeI2cScene());
  rig.SendEndingAt(PulseBytes(1997, 1997, 100, 10), kT0);
  rig.RunUntil(kT0 + kSecond);
  rig.SendEndingAt(PulseBytes(1997, 1997, 10, 11), kT0 + kSecond);  // a burst of 10 ms
  // A single status byte is expected, the one for the new burst. The replaced pulses must not
  // report an end of their own.
  EXPECT_EQ(rig.RunUntil(kT0 + 2 * kSecond), std::vector<std::uint8_t>{kStatusDone});
}

// ---- Faults ---------------------------------------------------------------

TEST(SimFaults, SilentNeverAnswers) {
  TSimHarness rig(MakeI2cScene(), EFault::Silent);
  // Arm, break and pulse command are sent a second apart, so each kind of command gets its own
  // chance to be answered.
  rig.SendEndingAt(kStartUpArm, kT0);
  rig.RunUntil(kT0 + kSecond);
  rig.SendEndingAt(kBreak, kT0 + kSecond);
  rig.SendEndingAt(PulseBytes(1, 1, 1, 11), kT0 + 2 * kSecond);
  rig.RunUntil(kT0 + 10 * kSecond);
  EXPECT_TRUE(rig.Received().empty());
}

TEST(SimFaults, LateBreakAnswersOnlyAfterTwoSeconds) {
  TSimHarness rig(MakeCounterScene(), EFault::LateBreak);
  rig.SendEndingAt(kNeverArm, kT0);
  rig.SendEndingAt(kBreak, kT0 + kSecond);
  // The delay is measured from the end of the break byte, not from the end of its frame, so one
  // nanosecond before it the line must still be quiet.
  EXPECT_TRUE(rig.RunUntil(kT0 + kSecond + kLateBreakDelayNs - 1).empty());
  rig.RunUntil(kT0 + kSecond + kLateBreakDelayNs + kReplyNs + kMs);
  ASSERT_EQ(rig.Received().size(), 2049u);
  EXPECT_EQ(rig.Received()[0], kStatusDone);
}

TEST(SimFaults, JunkComesBeforeEveryD) {
  TSimHarness rig(MakeI2cScene(), EFault::Junk);
  rig.SendEndingAt(kBreak, kT0);
  std::vector<std::uint8_t> expected(kJunkBytes.begin(), kJunkBytes.end());
  expected.push_back(kStatusDone);
  EXPECT_EQ(rig.RunUntil(kT0 + kSecond), expected);
  // A status byte among the junk would look like the real answer to a reader that skips ahead to
  // the first one, and the fault would then test something else.
  for (std::uint8_t b : kJunkBytes) EXPECT_NE(b, kStatusDone);

  rig.SendEndingAt(kStartUpArm, kT0 + kSecond);
  const auto reply = rig.RunUntil(kT0 + 3 * kSecond);
  ASSERT_EQ(reply.size(), kJunkBytes.size() + 2049);
  EXPECT_EQ(reply[kJunkBytes.size()], kStatusDone);
}

TEST(SimFaults, ShortCutsTheSamplesButNotTheD) {
  TSimHarness rig(MakeI2cScene(), EFault::Short);
  rig.SendEndingAt(kStartUpArm, kT0);
  const auto reply = rig.RunUntil(kT0 + 3 * kSecond);
  ASSERT_EQ(reply.size(), 1 + kShortReplySamples);
  EXPECT_EQ(reply[0], kStatusDone);
}

// ---- Reset ----------------------------------------------------------------

const std::vector<std::uint8_t> kCounterPatternArm = ArmBytes(0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07);

// One situation in which a reset arrives while work is under way. The test body is the same for
// the whole table, so a new case needs only its commands, the moment of the reset and whether
// bytes have gone out by then.
struct ResetCase {
  const char* name;
  EFault fault;
  std::vector<std::vector<std::uint8_t>> commands;  // 100 ms apart, the first at kT0
  TNanos resetAfterNs;                              // after the last command
  bool partlySent;                                  // a reply is half out at the reset
};

class SimReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P(SimReset, StopsWhatRunsSendsNothingMoreAndServesTheNextCommand) {
  const ResetCase& c = GetParam();
  TSimHarness rig(MakeCounterScene(), c.fault);
  TNanos last = kT0;
  for (const auto& command : c.commands) {
    rig.SendEndingAt(command, last);
    last += 100 * kMs;
  }
  // The loop has already stepped 100 ms past the last command, so that step is taken back first.
  // With two commands, the second ends at kT0 + 100 ms and resetAfterNs counts from there.
  const TNanos resetAt = last - 100 * kMs + c.resetAfterNs;
  rig.RunUntil(resetAt);
  const std::size_t before = rig.Received().size();
  // Either sign of work is enough: a frame still open shows as a deadline, an armed or pulsing
  // instrument as its phase. Without this check a badly timed case would reset an idle instrument
  // and prove nothing.
  ASSERT_TRUE(rig.Sim().NextDeadline() || rig.Sim().Phase() != EPhase::Idle);  // something runs
  // A complete reply before the reset would leave nothing for it to cut off.
  ASSERT_LT(before, 2049u);
  EXPECT_EQ(before > 0, c.partlySent);

  rig.Sim().Reset(resetAt);
  EXPECT_EQ(rig.Sim().Phase(), EPhase::Idle);
  EXPECT_FALSE(rig.Sim().Sending());
  EXPECT_FALSE(rig.Sim().NextDeadline());

  // As after power-up: a break right away gets "D" alone (after its delay
  // under late-break, as any break), and nothing of the old work follows.
  const TNanos breakAt = resetAt + kMs;
  rig.SendEndingAt(kBreak, breakAt);
  // Thirty seconds leave room for a leftover capture, burst, delayed break or second half of a
  // reply to show itself as extra bytes.
  ASSERT_EQ(rig.RunUntil(breakAt + 30 * kSecond), std::vector<std::uint8_t>{kStatusDone});
  const TNanos breakDelay = c.fault == EFault::LateBreak ? kLateBreakDelayNs : 0;
  EXPECT_LT(rig.Arrivals().back(), breakAt + breakDelay + 100 * kMs);
  rig.SendEndingAt(kCounterPatternArm, rig.Now() + kMs);
  const auto reply = rig.RunUntil(rig.Now() + kSecond);
  ASSERT_EQ(reply.size(), 2049u);
  EXPECT_EQ(reply[0], kStatusDone);
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin() + 1, reply.end()), TestPattern(7));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimReset,
    ::testing::Values(
        ResetCase{"ArmedWithoutTrigger", EFault::None, {kNeverArm}, kSecond, false},
        // 1.28 ms a sample: the capture would end 2.3 s after the arm.
        ResetCase{"ArmedCapturing",
                  EFault::None,
                  {ArmBytes(0xFF, 0xFF, 0x14, 0x05, 0x07, 0x00)},
                  kSecond,
                  false},
        ResetCase{"LateBreakPending", EFault::LateBreak, {kNeverArm, kBreak}, kSecond, false},
        ResetCase{
            "ContinuousPulses", EFault::None, {PulseBytes(1997, 1997, 100, 10)}, kSecond, false},
        // 100 periods of 1 ms: "D" would come 100 ms after the command.
        ResetCase{"BurstRunning", EFault::None, {PulseBytes(1997, 1997, 100, 11)}, 50 * kMs, false},
        ResetCase{
            "ReplyHalfSent", EFault::None, {kCounterPatternArm}, kFrameGapNs + kReplyNs / 2, true},
        // The command's frame is still open: it never takes effect.
        ResetCase{"CommandNotYetEnded", EFault::None, {kCounterPatternArm}, 5 * kMs, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Pace -----------------------------------------------------------------

TEST(SimPace, ReplyIsNeverFasterThan38400Baud) {
  TSimHarness rig(MakeI2cScene());
  rig.SendEndingAt(kStartUpArm, kT0);
  rig.RunUntil(kT0 + 2 * kSecond);
  const auto& at = rig.Arrivals();
  ASSERT_EQ(at.size(), 2049u);
  // Byte k completes k byte times after the first, to the nanosecond of rounding.
  for (std::size_t k = 1; k < at.size(); ++k)
    ASSERT_GE(at[k] - at[0], LineTimeNs(k) - 1) << "byte " << k;
  // The whole reply takes about 0.53 s and no longer.
  EXPECT_GE(at.back() - at[0] + LineTimeNs(1), kReplyNs - 1);
  EXPECT_LE(at.back() - at[0] + LineTimeNs(1), kReplyNs + 1);
}

// Works on the instrument without the harness: after Receive, the polls alone must end the frame
// and release the bytes. After 50 ms at most 192 bytes may be out, after 100 ms at most 384.
TEST(SimPace, PollsTakeOnlyWhatTheLineHasSent) {
  TSimInstrument sim(MakeI2cScene());
  const TNanos start = kT0 + kFrameGapNs;  // the pattern reply starts when its frame ends
  sim.Receive(ArmBytes(0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07), kT0);
  std::size_t total = 0;
  for (TNanos t = start; t <= start + kSecond; t += 50 * kMs) {  // the programs' 50 ms poll
    total += sim.TakeOutput(t).size();
    EXPECT_LE(total, static_cast<std::size_t>((t - start) * 3840 / kSecond)) << t;
    // The lower bound allows the output to lag by one byte, and the cap of 2049 takes over once
    // the line could have sent more than the reply holds, as at 550 ms with 2112.
    EXPECT_GE(total + 1, std::min<std::size_t>(2049, (t - start) * 3840 / kSecond)) << t;
  }
  EXPECT_EQ(total, 2049u);
  EXPECT_FALSE(sim.NextDeadline());
}

TEST(SimPace, RepliesQueueBehindEachOther) {
  TSimHarness rig(MakeI2cScene());
  rig.SendEndingAt(ArmBytes(0xFF, 0xFF, 0x14, 0x02, 0x07, 0x09), kT0);
  // This arm comes while the first reply has over 400 ms left to send. Unlike a break at such a
  // moment it is carried out, and its reply waits for the line.
  rig.SendEndingAt(ArmBytes(0xFF, 0xFF, 0x14, 0x02, 0x07, 0x08), kT0 + 100 * kMs);
  rig.RunUntil(kT0 + 3 * kSecond);
  const auto& at = rig.Arrivals();
  ASSERT_EQ(at.size(), 2 * 2049u);
  EXPECT_EQ(rig.Received()[1], 0xFE);         // walking zero first
  EXPECT_EQ(rig.Received()[2049 + 1], 0xAA);  // then AA-55
  // Both replies share one line, so together they need at least 4098 byte times, however early the
  // second was ready.
  EXPECT_GE(at.back() - at.front() + LineTimeNs(1), LineTimeNs(2 * 2049) - 1);
}

// ---- Framing at the model -------------------------------------------------

TEST(SimFramingModel, CutCommandIsDroppedAfterAPauseAndTheNextOneWorks) {
  TSimHarness rig(MakeI2cScene());
  rig.SendEndingAt({0xFF, 0xFF, 0x14, 0x02}, kT0);  // cut short
  rig.SendEndingAt(kStartUpArm, kT0 + 2 * kFrameGapNs);
  const auto reply = rig.RunUntil(kT0 + 3 * kSecond);
  ASSERT_EQ(reply.size(), 2049u);
  EXPECT_EQ(reply[0], kStatusDone);
}

TEST(SimFramingModel, ZeroBytesInsideACommandAreNoBreak) {
  // The idle LCD bus reads 0x00: trigger on exactly that, with divider 0 (256).
  TSimHarness rig(MakeLcdScene());
  // The frame both starts and ends with a zero byte. Exactly 2049 bytes in the reply shows that
  // neither was also answered as a break.
  rig.SendEndingAt(ArmBytes(0x00, 0x00, 0x00, 0x02, 0x07, 0x00), kT0);
  rig.RunUntil(kT0 + 5 * kSecond);
  ASSERT_EQ(rig.Received().size(), 2049u);
  EXPECT_EQ(rig.Received()[1 + 256], 0x00);
}

TEST(SimFramingModel, RandomBytesNeverBreakIt) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(20240521);
  for (auto scene : {ESceneKind::I2c, ESceneKind::Lcd, ESceneKind::Counter}) {
    TSimHarness rig(MakeScene(scene));
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(1, 12);
    // A pause near zero runs one group of bytes into the next, so random frames of more than
    // twelve bytes occur too.
    std::uniform_int_distribution<TNanos> pause(0, 40 * kMs);
    TNanos t = kT0;
    for (int frame = 0; frame < 400; ++frame) {
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length(random)));
      for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
      // Adding the line time of the new bytes to the pause keeps them from starting before the
      // previous group has ended.
      t += pause(random) + LineTimeNs(bytes.size());
      rig.SendEndingAt(bytes, t);
    }
    // Whatever ran, a break and a pause bring it back: the next arm answers.
    rig.RunUntil(t + 60 * kSecond);
    rig.SendEndingAt(kBreak, rig.Now() + kMs);
    rig.RunUntil(rig.Now() + 60 * kSecond);
    // Taken after the break has been dealt with, so whatever the random commands and the break
    // produced does not count toward the last reply.
    const std::size_t before = rig.Received().size();
    rig.SendEndingAt(ArmBytes(0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07), rig.Now() + kMs);
    rig.RunUntil(rig.Now() + kSecond);
    ASSERT_EQ(rig.Received().size(), before + 2049);
    EXPECT_EQ(rig.Received()[before], kStatusDone);
  }
}

}  // namespace
}  // namespace ruva::sim
