// The I2C report: the example, ranges, cut frames, the end of the buffer, the
// time texts, and phases in which SDA changes more than once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer/decoders/BusWriter.h"
#include "analyzer/decoders/I2cDecoder.h"

namespace ruva::analyzer::decoders {
namespace {

using Lines = std::vector<std::string>;
using test::StateWith;
using test::TI2cWriter;

// Checks the text report and the event list that the I2C decoder makes from a sample buffer and
// two cursors. Most tests draw a waveform with the bus writer, turn it into a state with
// StateWith, and compare the whole report with lines built by Report. Expected positions come from
// the writer's size at the moment a condition is complete, which is the index of the next sample
// written. Writer samples fill the buffer from 0, and the fill value decides what the bus does
// after them: with kIdle it stays high, with the default 0 both lines are low.
constexpr std::uint8_t kIdle = 0x03;  // SCL and SDA high

const Lines kHead = {"* I2C-ANALYZER", "* SCLK=CH0 SDAT=CH1", ""};
const Lines kTail = {"", "* END"};

// A STOP brings its own blank line in the body, so a report that ends with a STOP has two blank
// lines before the end mark.
Lines Report(const Lines& body) {
  Lines all = kHead;
  all.insert(all.end(), body.begin(), body.end());
  all.insert(all.end(), kTail.begin(), kTail.end());
  return all;
}

// A write of 0x41 to the device at address byte 0xA0: SDA falls at 120, SCL
// at 123; the STOP's SDA rise comes at 180 and the bus idles high after it.
std::vector<std::uint8_t> ExampleWrite() {
  // With one sample per step a bit takes 3 samples and a frame of nine bits 27. The frames
  // therefore cover 123..149 and 150..176, and the STOP covers 177..180 with SDA rising on its
  // last sample.
  TI2cWriter bus;
  bus.IdleUntil(120);
  bus.Put(true, false, 3);
  bus.Frame(0xA0, false);
  bus.Frame(0x41, false);
  bus.Stop();
  return bus.Samples();
}

TEST(I2cReport, TheExampleWriteWithTheRangeEndingWhileTheBusIdlesHigh) {
  // The clock doesn't fall again after the STOP, so the STOP is placed at the higher cursor, 567 *
  // 10 = 5670us, and not at the rise at 180. The START is placed at the clock's fall, 123 * 10 =
  // 1230us.
  const auto s = StateWith(ExampleWrite(), 0, 567, 0, 10, kIdle);
  EXPECT_EQ(I2cReportLines(s),
            Report({" START[1]\t@ 1230us", "  ADDRESS[0]\t160 A0 10100000  ACK",
                    "  Wr.BYTE[1]\t065 41 01000001  ACK", " STOP [1]\t@ 5670us", ""}));
}

TEST(I2cReport, EqualCursorsGiveTheHeaderOnlyAndCursorOrderDoesNotMatter) {
  // Compared with kHead and not with Report({}), because equal cursors also leave out the blank
  // line and the end mark.
  EXPECT_EQ(I2cReportLines(StateWith(ExampleWrite(), 300, 300, 0, 10, kIdle)), kHead);
  EXPECT_EQ(I2cReportLines(StateWith(ExampleWrite(), 567, 0, 0, 10, kIdle)),
            I2cReportLines(StateWith(ExampleWrite(), 0, 567, 0, 10, kIdle)));
}

TEST(I2cReport, ClockNeverHighGivesAnEmptyReport) {
  TI2cWriter bus;
  bus.Put(false, true, 10);
  bus.Put(false, false, 10);  // SDA moves, SCL never rises
  // The range isn't empty here, so the end mark follows the header even though there is no event.
  EXPECT_EQ(I2cReportLines(StateWith(bus.Samples(), 0, 19)), Report({}));
}

TEST(I2cReport, ARangeStartingMidTransferIgnoresBitsBeforeTheFirstStart) {
  // Cursor 1 inside the address frame: no byte lines, the STOP is counted 1.
  const auto s = StateWith(ExampleWrite(), 140, 567, 0, 10, kIdle);
  // Cursor 1 lies within the address frame at 123..149. The whole data frame at 150..176 is inside
  // the range too, yet it gives no line, since no START was seen.
  EXPECT_EQ(I2cReportLines(s), Report({" STOP [1]\t@ 5670us", ""}));
}

// Event sample numbers are where the writer stood right after the condition:
// its next sample is the first with SCL low.
TEST(I2cReport, RestartRenumbersAndAReadAddressMakesReadFramesEndingInNack) {
  // Two samples per step make a frame 54 samples long: the START is complete at 10 + 4 = 14, the
  // repeated START at 14 + 108 + 8 = 130 and the STOP at 130 + 162 + 8 = 300.
  TI2cWriter bus(2);
  bus.Idle(10);
  bus.Start();
  const int start = bus.Size();
  bus.Frame(0xA0, false);
  bus.Frame(0x10, false);
  bus.RepeatedStart();
  const int restart = bus.Size();
  bus.Frame(0xA1, false);
  bus.Frame(0x33, false);
  bus.Frame(0xC3, true);
  bus.Stop();
  const int stop = bus.Size();
  // Gives the STOP's high phase a falling clock inside the range, so the STOP is reported at that
  // fall and not at the cursor.
  bus.ClockLow(10);
  const auto s = StateWith(bus.Samples(), 0, bus.Size() - 1, 0, 1);
  EXPECT_EQ(
      I2cReportLines(s),
      Report({" START[1]\t@ " + std::to_string(start) + "us", "  ADDRESS[0]\t160 A0 10100000  ACK",
              "  Wr.BYTE[1]\t016 10 00010000  ACK", " RESTART\t@ " + std::to_string(restart) + "us",
              "  ADDRESS[0]\t161 A1 10100001  ACK", "  Rd.BYTE[1]\t051 33 00110011  ACK",
              "  Rd.BYTE[2]\t195 C3 11000011  NACK", " STOP [1]\t@ " + std::to_string(stop) + "us",
              ""}));
}

// A frame needs nine clocked bits, the ninth being the acknowledge. The cases cut the second frame
// after one to eight bits, so even a frame with all its data bits but no acknowledge must give no
// line.
struct CutCase {
  const char* name;
  bool byRestart;
  int bitsBeforeCut;
};

class I2cCutFrame : public ::testing::TestWithParam<CutCase> {};

TEST_P(I2cCutFrame, AFrameCutShortGivesNoByteLine) {
  const CutCase& c = GetParam();
  TI2cWriter bus;
  bus.Idle(4);
  bus.Start();
  bus.Frame(0xA0, false);
  for (int i = 0; i < c.bitsBeforeCut; ++i) bus.Bit(i % 2);
  Lines body = {" START[1]\t@ 6 ", "  ADDRESS[0]\t160 A0 10100000  ACK"};
  if (c.byRestart) {
    bus.RepeatedStart();
    body.push_back(" RESTART\t@ " + std::to_string(bus.Size()) + " ");
    // A whole frame after the cut shows that the leftover bits are dropped: if they were kept,
    // 0x91 would be read out of step. It is also numbered 0 again, as the address of a new
    // segment.
    bus.Frame(0x91, false);
    body.push_back("  ADDRESS[0]\t145 91 10010001  ACK");
  }
  bus.Stop();
  body.push_back(" STOP [1]\t@ " + std::to_string(bus.Size()) + " ");
  body.push_back("");
  bus.ClockLow(3);
  // Source mode 1 makes the times plain sample numbers followed by a blank, which is why the
  // expected lines end in a space: 4 idle samples and 2 for the START give 6.
  EXPECT_EQ(I2cReportLines(StateWith(bus.Samples(), 0, bus.Size() - 1, 1)), Report(body));
}

INSTANTIATE_TEST_SUITE_P(Table, I2cCutFrame,
                         ::testing::Values(CutCase{"ByStopAfterOneBit", false, 1},
                                           CutCase{"ByStopAfterEightBits", false, 8},
                                           CutCase{"ByRestartAfterThreeBits", true, 3},
                                           CutCase{"ByRestartAfterEightBits", true, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(I2cReport, AStopWhoseHighPhaseRunsToTheBuffersEndNeedsTheCursorBelow2047) {
  const Lines frames = {" START[1]\t@ 1230us", "  ADDRESS[0]\t160 A0 10100000  ACK",
                        "  Wr.BYTE[1]\t065 41 01000001  ACK"};
  // The bus stays high from 180 up to the last sample, 2047. With the higher cursor on that sample
  // the STOP is missing from the report; one sample lower it appears at the cursor, 2046 * 10 =
  // 20460us.
  EXPECT_EQ(I2cReportLines(StateWith(ExampleWrite(), 0, 2047, 0, 10, kIdle)), Report(frames));
  Lines withStop = frames;
  withStop.push_back(" STOP [1]\t@ 20460us");
  withStop.push_back("");
  EXPECT_EQ(I2cReportLines(StateWith(ExampleWrite(), 0, 2046, 0, 10, kIdle)), Report(withStop));
}

TEST(I2cReport, AClockRisingOnTheLastSampleEndsTheScan) {
  TI2cWriter bus;
  bus.Idle(4);
  bus.Start();
  // Idle and START take 6 samples, so 2041 low ones fill the buffer up to 2046 and leave exactly
  // one sample for the rise.
  bus.ClockLow(2048 - bus.Size() - 1);
  bus.Put(true, true, 1);  // SCL rises at 2047
  EXPECT_EQ(I2cReportLines(StateWith(bus.Samples(), 0, 2047, 1)), Report({" START[1]\t@ 6 "}));
}

// Modes 1, 2 and 5 print the bare sample number and a blank. Modes 0 and 3 multiply it by the
// sample time and print microseconds, even for a 16 ms step: 37 * 16000 = 592000us.
struct TimeCase {
  const char* name;
  std::uint8_t sourceMode;
  std::int32_t sampleTime;
  const char* text;
};

class I2cTimeText : public ::testing::TestWithParam<TimeCase> {};

TEST_P(I2cTimeText, AStartAtSample37) {
  const TimeCase& c = GetParam();
  TI2cWriter bus;
  bus.IdleUntil(34);
  bus.Put(true, false, 3);  // SCL falls at 37
  bus.ClockLow(20);
  const auto s = StateWith(bus.Samples(), 0, bus.Size() - 1, c.sourceMode, c.sampleTime);
  EXPECT_EQ(I2cReportLines(s), Report({std::string(" START[1]\t@ ") + c.text}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, I2cTimeText,
    ::testing::Values(TimeCase{"ExtClockRising", 1, 1, "37 "},
                      TimeCase{"ExtClockFalling", 2, 1, "37 "}, TimeCase{"StateMode", 5, 1, "37 "},
                      TimeCase{"Internal5us", 0, 5, "185us"},
                      TimeCase{"ExtTriggerInternal16ms", 3, 16000, "592000us"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Phases in which SDA changes more than once ---------------------------

TEST(I2cSeveralChanges, StopAndTheNextStartInOneHighPhaseReadAsBothMessages) {
  // A2 55 66, STOP, the bus idles high, START, A2 55 66, STOP: read phase by
  // phase only, the second message would come out as 51 2A 33 ...
  TI2cWriter bus;
  bus.Idle(3);
  bus.Start();
  const int start1 = bus.Size();
  for (int round = 0; round < 2; ++round) {
    bus.Frame(0xA2, false);
    bus.Frame(0x55, false);
    bus.Frame(0x66, false);
    bus.Stop();
    if (round == 0) {
      bus.Idle(5);
      bus.Start();
    }
  }
  const int stop2 = bus.Size();
  bus.ClockLow(4);
  // Writer steps are one sample: the first STOP's rise is 6 samples before
  // its start's fall (one rise sample, five idle, one more high before the fall).
  const int rise1 = 3 + 2 + 27 * 3 + 3;
  // In numbers, the rise is at 3 + 2 + 81 + 3 = 89 and the fall at 96, both inside one high phase
  // of the clock that ends at 97.
  const int fall2 = rise1 + 1 + 5 + 1;
  const Lines message = {"  ADDRESS[0]\t162 A2 10100010  ACK", "  Wr.BYTE[1]\t085 55 01010101  ACK",
                         "  Wr.BYTE[2]\t102 66 01100110  ACK"};
  // Two placing rules meet in this report. The first START and the last STOP are the single change
  // of their phase and are placed at the clock's fall, 5 and 182. The STOP and START that share a
  // phase are placed at their own changes, 89 and 96, as one fall couldn't tell them apart.
  Lines body = {" START[1]\t@ " + std::to_string(start1) + " "};
  body.insert(body.end(), message.begin(), message.end());
  body.insert(body.end(), {" STOP [1]\t@ " + std::to_string(rise1) + " ", "",
                           " START[2]\t@ " + std::to_string(fall2) + " "});
  body.insert(body.end(), message.begin(), message.end());
  body.insert(body.end(), {" STOP [2]\t@ " + std::to_string(stop2) + " ", ""});
  EXPECT_EQ(I2cReportLines(StateWith(bus.Samples(), 0, bus.Size() - 1, 5)), Report(body));
}

// The first entry of sdaLevels is the level SDA already has when the clock rises, so n levels give
// at most n - 1 changes. Each change needs one entry in events, in order.
struct ChangesCase {
  const char* name;
  bool messageOpen;             // a frame has begun before the phase
  std::vector<bool> sdaLevels;  // SDA during the phase, one level per 2 samples
  Lines events;                 // '#' stands for the sample number of the change
};

class I2cSeveralChangesTable : public ::testing::TestWithParam<ChangesCase> {};

TEST_P(I2cSeveralChangesTable, EveryChangeIsAnEventWhereSdaTakesItsNewLevel) {
  const ChangesCase& c = GetParam();
  TI2cWriter bus;
  Lines expected;
  if (c.messageOpen) {
    bus.Idle(2);
    bus.Start();
    expected.push_back(" START[1]\t@ " + std::to_string(bus.Size()) + " ");
    // Two bits are enough to put the phase inside a message and too few for a byte line. With a
    // message open, a fall of SDA reads as RESTART until a STOP closes it.
    bus.Bit(true);
    bus.Bit(false);
  }
  // SDA takes its first level while the clock is low, so that the clock's rise doesn't bring a
  // change of its own.
  bus.Put(false, c.sdaLevels.front(), 2);
  const int phaseStart = bus.Size();
  for (bool level : c.sdaLevels) bus.Put(true, level, 2);
  bus.ClockLow(3);
  int change = 0;
  for (std::size_t i = 1; i < c.sdaLevels.size(); ++i) {
    if (c.sdaLevels[i] == c.sdaLevels[i - 1]) continue;
    std::string line = c.events.at(change++);
    // Level i begins 2 * i samples into the phase. In StopThenStartInsideAMessage the phase starts
    // at 12, so the STOP is expected at 14 and the START at 16.
    line.replace(line.find('#'), 1, std::to_string(phaseStart + 2 * static_cast<int>(i)));
    expected.push_back(line);
    if (line.rfind(" STOP", 0) == 0) expected.emplace_back();
  }
  // Catches a table row with more events than changes; the opposite mistake makes at() throw
  // above.
  EXPECT_EQ(change, static_cast<int>(c.events.size()));
  EXPECT_EQ(I2cReportLines(StateWith(bus.Samples(), 0, bus.Size() - 1, 1)), Report(expected));
}

INSTANTIATE_TEST_SUITE_P(Table, I2cSeveralChangesTable,
                         ::testing::Values(ChangesCase{"StartThenStopIsAnEmptyMessage",
                                                       false,
                                                       {true, false, true},
                                                       {" START[1]\t@ # ", " STOP [1]\t@ # "}},
                                           ChangesCase{"ThreeChangesFromIdle",
                                                       false,
                                                       {true, false, true, false},
                                                       {" START[1]\t@ # ", " STOP [1]\t@ # ",
                                                        " START[2]\t@ # "}},
                                           ChangesCase{"StopThenStartInsideAMessage",
                                                       true,
                                                       {false, true, false},
                                                       {" STOP [1]\t@ # ", " START[2]\t@ # "}},
                                           ChangesCase{"RestartThenStopInsideAMessage",
                                                       true,
                                                       {true, false, true},
                                                       {" RESTART\t@ # ", " STOP [1]\t@ # "}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(I2cSeveralChanges, APhaseWithOneChangeReportsAtTheClocksFallNotAtTheChange) {
  // SDA falls at 120, SCL at 123: the START is reported at 123, as before.
  const auto events = DecodeI2c(StateWith(ExampleWrite(), 0, 567, 0, 10, kIdle));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, EI2cEvent::Start);
  EXPECT_EQ(events.front().sample, 123);
  EXPECT_EQ(events.back().kind, EI2cEvent::Stop);
  EXPECT_EQ(events.back().sample, 567);
}

}  // namespace
}  // namespace ruva::analyzer::decoders
