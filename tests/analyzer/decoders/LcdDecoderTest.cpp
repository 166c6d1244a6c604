// The LCD 4-bit report: the example, pairing of data nibbles, ranges and the
// two ways of counting strobes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer/decoders/BusWriter.h"
#include "analyzer/decoders/LcdDecoder.h"

namespace ruva::analyzer::decoders {
namespace {

using Lines = std::vector<std::string>;
using test::StateWith;
using test::TLcdWriter;

// Checks the report for a display bus driven four bits at a time. The tests build strobes with the
// LCD writer, where a nibble takes one setup sample, the strobe's width with E high and one hold
// sample. ReportOf then decodes them through a state, and the result is compared with the lines
// wrapped by Report. The cases settle which strobes count, which data nibbles join into a
// character and where the range ends.
const Lines kHead = {"* LCD 4-Bit-Mode", "* E=CH0, RS=CH1, WR=CH2, D4..D7=CH4..CH7", ""};

Lines Report(const Lines& body) {
  Lines all = kHead;
  all.insert(all.end(), body.begin(), body.end());
  all.insert(all.end(), {"", "* END"});
  return all;
}

// A negative last stands for the final sample written, so a test gives cursors only when the range
// matters.
Lines ReportOf(TLcdWriter& bus, std::uint8_t sourceMode = 0, int first = 0, int last = -1) {
  if (last < 0) last = bus.Size() - 1;
  return LcdReportLines(StateWith(bus.Samples(), first, last, sourceMode));
}

TEST(LcdReport, TheExampleControlWriteThenTheCharacterA) {
  TLcdWriter bus;
  bus.Put(0, 5);
  bus.Byte(false, 0x28);
  bus.Byte(true, 'A');
  bus.Put(0, 5);
  EXPECT_EQ(ReportOf(bus), Report({" Wr.CTRL-Reg.:0x2", " Wr.CTRL-Reg.:0x8", " Wr.DATA-Reg.:0x4",
                                   " Wr.DATA-Reg.:0x1 \"A\""}));
}

TEST(LcdReport, EqualCursorsGiveTheHeaderOnlyAndNoStrobeAnEmptyReport) {
  TLcdWriter bus;
  bus.Byte(true, 'A');
  // Sample 3 is within the first strobe, so E is high at both cursors and still no strobe is
  // listed.
  EXPECT_EQ(ReportOf(bus, 0, 3, 3), kHead);
  TLcdWriter quiet;
  quiet.Put(0xF6, 40);  // everything but E
  EXPECT_EQ(ReportOf(quiet, 0, 0, 20), Report({}));
  // Higher cursor first and the range running to the last sample, over a buffer filled with the
  // same value: still no strobe.
  EXPECT_EQ(LcdReportLines(StateWith(quiet.Samples(), 2047, 100, 0, 10, 0xF6)), Report({}));
}

struct PairCase {
  const char* name;
  std::vector<std::pair<bool, std::uint8_t>> nibbles;  // RS, nibble
  Lines body;
};

class LcdPairing : public ::testing::TestWithParam<PairCase> {};

TEST_P(LcdPairing, DataNibblesPairAfterEachControlStrobe) {
  TLcdWriter bus;
  bus.Put(0, 2);
  for (auto [rs, nibble] : GetParam().nibbles) bus.Nibble(rs, false, nibble);
  bus.Put(0, 2);
  EXPECT_EQ(ReportOf(bus), Report(GetParam().body));
}

// The first nibble of a pair is the high half and the character is shown with the second: 4 then 2
// is 0x42, "B". The unprintable case joins to 0x0A, 0xC1 and 0x7E, and only the last one gets its
// character.
INSTANTIATE_TEST_SUITE_P(
    Table, LcdPairing,
    ::testing::Values(
        PairCase{"OddDataCountLeavesTheLastNibbleAlone",
                 {{false, 0x0}, {true, 0x4}, {true, 0x2}, {true, 0x6}},
                 {" Wr.CTRL-Reg.:0x0", " Wr.DATA-Reg.:0x4", " Wr.DATA-Reg.:0x2 \"B\"",
                  " Wr.DATA-Reg.:0x6"}},
        PairCase{"UnprintableBytesShowNoCharacter",
                 {{true, 0x0}, {true, 0xA}, {true, 0xC}, {true, 0x1}, {true, 0x7}, {true, 0xE}},
                 {" Wr.DATA-Reg.:0x0", " Wr.DATA-Reg.:0xA", " Wr.DATA-Reg.:0xC",
                  " Wr.DATA-Reg.:0x1", " Wr.DATA-Reg.:0x7", " Wr.DATA-Reg.:0xE \"~\""}},
        PairCase{"ControlStrobeRestartsThePairing",
                 {{true, 0x4}, {false, 0x1}, {true, 0x4}, {true, 0x1}},
                 {" Wr.DATA-Reg.:0x4", " Wr.CTRL-Reg.:0x1", " Wr.DATA-Reg.:0x4",
                  " Wr.DATA-Reg.:0x1 \"A\""}},
        PairCase{"ControlNibblesNeverPair",
                 {{false, 0x4}, {false, 0x1}},
                 {" Wr.CTRL-Reg.:0x4", " Wr.CTRL-Reg.:0x1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LcdReport, DataReadsCountAndPairLikeWritesAndReadsShowRd) {
  TLcdWriter bus;
  bus.Put(0, 2);
  bus.Nibble(false, true, 0x8);  // busy flag read
  // A pair may mix directions: 4 from the read and 1 from the write make 0x41, "A".
  bus.Nibble(true, true, 0x4);
  bus.Nibble(true, false, 0x1);
  bus.Put(0, 2);
  EXPECT_EQ(ReportOf(bus),
            Report({" Rd.CTRL-Reg.:0x8", " Rd.DATA-Reg.:0x4", " Wr.DATA-Reg.:0x1 \"A\""}));
}

TEST(LcdReport, PairingStartsWithTheFirstDataStrobeInsideTheRange) {
  TLcdWriter bus;
  bus.Put(0, 2);
  bus.Byte(true, '4');                        // 3 4
  const int betweenNibbles = bus.Size() - 6;  // the hold sample after nibble 3
  bus.Byte(true, '5');                        // 3 5
  bus.Put(0, 2);
  // The range begins after the first 3, so the pairs shift by one nibble: 4 and 3 make 0x43, "C",
  // and the 5 is left without a partner.
  EXPECT_EQ(ReportOf(bus, 0, betweenNibbles),
            Report({" Wr.DATA-Reg.:0x4", " Wr.DATA-Reg.:0x3 \"C\"", " Wr.DATA-Reg.:0x5"}));
}

TEST(LcdReport, AWideStrobeIsOneLineExceptWithTheRisingExternalClock) {
  TLcdWriter bus(3);
  bus.Put(0, 2);
  bus.Nibble(true, false, 0x5);
  bus.Put(0, 4);
  const Lines one = {" Wr.DATA-Reg.:0x5"};
  for (std::uint8_t mode : {0, 2, 3, 5}) EXPECT_EQ(ReportOf(bus, mode), Report(one)) << int(mode);
  // In mode 1 each sample with E high counts as a strobe, so a width of 3 gives three lines. The
  // first two pair to 0x55, "U", and the third starts a new pair.
  EXPECT_EQ(ReportOf(bus, 1),
            Report({" Wr.DATA-Reg.:0x5", " Wr.DATA-Reg.:0x5 \"U\"", " Wr.DATA-Reg.:0x5"}));
}

TEST(LcdReport, AStrobeRightAfterTheHigherCursorIsReadButNothingPastTheBuffer) {
  TLcdWriter bus;
  bus.Put(0, 10);
  bus.Nibble(false, false, 0x3);  // E rises at 11
  bus.Put(0, 4);
  // The scan looks one sample beyond the higher cursor: from 10 it reaches the rise at 11, from 9
  // it doesn't.
  EXPECT_EQ(ReportOf(bus, 0, 0, 10), Report({" Wr.CTRL-Reg.:0x3"}));
  EXPECT_EQ(ReportOf(bus, 0, 0, 9), Report({}));
  // E high at 2047 only, the higher cursor at 2046 and at 2047.
  std::vector<std::uint8_t> end(2048, 0);
  // Bit 0 is E and the upper half holds nibble 2, with RS and WR low, so this is a control write.
  end[2047] = 0x21;
  EXPECT_EQ(LcdReportLines(StateWith(end, 0, 2046)), Report({" Wr.CTRL-Reg.:0x2"}));
  EXPECT_EQ(LcdReportLines(StateWith(end, 2047, 0)), Report({" Wr.CTRL-Reg.:0x2"}));
  end[2047] = 0;
  EXPECT_EQ(LcdReportLines(StateWith(end, 2047, 0)), Report({}));
}

}  // namespace
}  // namespace ruva::analyzer::decoders
