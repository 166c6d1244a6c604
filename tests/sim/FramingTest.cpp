// Framing: which frames are commands, and how silence separates them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/Framing.h"

namespace ruva::sim {
namespace {

// Checks the path from raw bytes to commands in two stages: TFrameAssembler cuts a byte stream
// into frames by the silence between bytes, and ParseFrame turns a closed frame into commands.
// FrameOf joins the two stages for the table of byte strings, while the later tests drive the
// assembler by hand to reach its time limits. Time is a nanosecond number passed in with the
// bytes, so no real clock takes part.
constexpr TNanos kMs = 1'000'000;

// Pushes the bytes at time 0, so no pause can split them, and takes the frame at kFrameGapNs
// exactly, the first moment at which it counts as ended. A missing frame fails the expectation but
// still yields an empty frame to parse.
TFrame FrameOf(const std::vector<std::uint8_t>& bytes) {
  TFrameAssembler framer;
  for (std::uint8_t b : bytes) EXPECT_FALSE(framer.Push(b, 0));
  auto frame = framer.Take(kFrameGapNs);
  EXPECT_TRUE(frame);
  return frame.value_or(TFrame{});
}

// Seven bytes on the line become six fields: the frame carries 0x07 twice and the command holds it
// once.
const TArmCommand kStartUpArm{0xFF, 0xFF, 0x14, 0x02, 0x07, 0x00};
// Counts travel as 65536 minus n, low byte first: 33 F8 is 0xF833 = 63539, which gives 1997, and
// 9C FF is 65436, which gives 100.
const TPulseCommand kStartUpPulse{1997, 1997, 100, 10};

struct FrameCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::vector<TCommand> commands;
};

class SimFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(SimFrames, ParseToTheirCommands) {
  EXPECT_EQ(ParseFrame(FrameOf(GetParam().bytes)), GetParam().commands);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimFrames,
    ::testing::Values(
        FrameCase{"LoneZeroIsBreak", {0x00}, {TBreakCommand{}}},
        FrameCase{"LoneOtherByteIsNoise", {0x44}, {}},
        FrameCase{"TwoZerosAreNoise", {0x00, 0x00}, {}},
        FrameCase{"StartUpArm", {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x00}, {kStartUpArm}},
        FrameCase{"ArmFullOfZeros",
                  {0x00, 0x00, 0x00, 0x00, 0x08, 0x08, 0x00},
                  {TArmCommand{0, 0, 0, 0, 8, 0}}},
        FrameCase{"TestPatternArm",
                  {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x09},
                  {TArmCommand{0xFF, 0xFF, 0x14, 0x02, 0x07, 9}}},
        FrameCase{"StartUpPulse", {0x33, 0xF8, 0x33, 0xF8, 0x9C, 0xFF, 0x0A}, {kStartUpPulse}},
        FrameCase{"PulseCountExtremes",  // 01 00 = 65535, FF FF = 1, 00 00 = 65536
                  {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x0D},
                  {TPulseCommand{65535, 1, 65536, 13}}},
        FrameCase{"BreakThenCommand",
                  {0x00, 0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x00},
                  {TBreakCommand{}, kStartUpArm}},
        FrameCase{"NoiseThenCommand",
                  {0x12, 0x00, 0x99, 0x33, 0xF8, 0x33, 0xF8, 0x9C, 0xFF, 0x0A},
                  {kStartUpPulse}},
        FrameCase{"CutCommand", {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07}, {}},
        FrameCase{"UnknownModeSix", {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x06}, {}},
        FrameCase{"UnknownModeFourteen", {0x33, 0xF8, 0x33, 0xF8, 0x9C, 0xFF, 0x0E}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimFraming, SilenceOfTheGapEndsAFrameAndShorterPausesDoNot) {
  TFrameAssembler framer;
  EXPECT_FALSE(framer.Deadline());
  EXPECT_FALSE(framer.Push(0xFF, 0));
  EXPECT_FALSE(framer.Push(0xFF, kFrameGapNs - 1));  // still the same frame
  // The deadline runs from the last byte, not the first: (gap - 1) + gap. One nanosecond earlier,
  // Take must still return nothing.
  EXPECT_EQ(framer.Deadline(), 2 * kFrameGapNs - 1);
  EXPECT_FALSE(framer.Take(2 * kFrameGapNs - 2));

  // A byte after the full gap closes the frame before it and opens a new one.
  const auto first = framer.Push(0x00, 2 * kFrameGapNs - 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->length, 2u);
  EXPECT_EQ(first->lastByteNs, kFrameGapNs - 1);
  const auto second = framer.Take(10 * kFrameGapNs);
  ASSERT_TRUE(second);
  EXPECT_EQ(ParseFrame(*second), std::vector<TCommand>{TBreakCommand{}});
  EXPECT_FALSE(framer.Deadline());
}

TEST(SimFraming, EndlessStreamKeepsOnlyItsTail) {
  TFrameAssembler framer;
  const std::vector<std::uint8_t> arm = {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x00};
  // The bytes come 1 µs apart and the arm follows 1 µs after the last of them, so no gap ever
  // closes the frame. Its length counts 100,000 + 7 bytes, yet the command at the end must still
  // parse.
  for (int i = 0; i < 100'000; ++i) framer.Push(static_cast<std::uint8_t>(i * 7), i * 1000);
  for (std::uint8_t b : arm) framer.Push(b, 100 * kMs);
  const auto frame = framer.Take(100 * kMs + kFrameGapNs);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->length, 100'007u);
  EXPECT_EQ(ParseFrame(*frame), std::vector<TCommand>{kStartUpArm});
}

}  // namespace
}  // namespace ruva::sim
