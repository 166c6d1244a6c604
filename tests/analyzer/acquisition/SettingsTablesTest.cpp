/*
 * Pins the trigger word encoding and the whole clock table to values written out by hand. The word
 * cases go from text to value and mask, and a second test turns such pairs back into text. The
 * clock test compares the rows field by field, then the range steps that the dividers multiply.
 */
#include <gtest/gtest.h>

#include "analyzer/acquisition/SettingsTables.h"

namespace ruva::analyzer {
namespace {

struct TWordCase {
  const char* text;
  std::uint8_t value;
  std::uint8_t mask;
};

class TriggerWord : public ::testing::TestWithParam<TWordCase> {};

TEST_P(TriggerWord, Encodes) {
  const auto enc = EncodeTriggerWord(GetParam().text);
  EXPECT_EQ(enc.value, GetParam().value) << GetParam().text;
  EXPECT_EQ(enc.mask, GetParam().mask) << GetParam().text;
  // A masked bit must also be 1 in the value, so a don't-care position has just one encoding.
  EXPECT_EQ(enc.value & enc.mask, enc.mask) << "don't-care bits are set in the value too";
}

// Short words fill the low bits and the rest become don't care: 1?0- puts 1101 in the low half of
// the value and 0101 in that of the mask, giving 0xFD and 0xF5.
INSTANTIATE_TEST_SUITE_P(
    Words, TriggerWord,
    ::testing::Values(TWordCase{"XXXXXXXX", 0xFF, 0xFF}, TWordCase{"10X0HL1X", 0xAB, 0x21},
                      TWordCase{"  EXT.  ", 0xFF, 0xFF}, TWordCase{"", 0xFF, 0xFF},
                      TWordCase{"1", 0xFF, 0xFE},  // padded on the high side
                      TWordCase{"01", 0xFD, 0xFC}, TWordCase{"HL", 0xFE, 0xFC},
                      TWordCase{"hl", 0xFF, 0xFF},  // lower case counts as other
                      TWordCase{"00000000", 0x00, 0x00}, TWordCase{"11111111", 0xFF, 0x00},
                      TWordCase{"0000000011", 0x00, 0x00},  // beyond the eighth: ignored
                      TWordCase{"1?0-", 0xFD, 0xF5}));

// The way back loses detail: H and L return as 1 and 0, and a short word returns at its full eight
// characters.
TEST(TriggerWord, TextOfAnEncodingShowsXOneZero) {
  EXPECT_EQ(TriggerWordText(EncodeTriggerWord("10X0HL1X")), "10X0101X");
  EXPECT_EQ(TriggerWordText(EncodeTriggerWord("01")), "XXXXXX01");
  EXPECT_EQ(TriggerWordText({0xFF, 0xFF}), "XXXXXXXX");
}

// The list as the instrument and the read-outs know it, written out.
TEST(ClockTable, RowsAreTheInstrumentsClocks) {
  struct TRow {
    const char* text;
    int divider, range, sampleTimeUs;
    const char* unit;
  };
  // Sample times stay in microseconds even where the unit is ms, so 1 ms is 1000. The last row is
  // 250 steps of 64 us, or 16000.
  const TRow expected[] = {{" EXT. ", 0, 0, 1, "Sp"},      {"  2 us", 4, 2, 2, "us"},
                           {"  5 us", 10, 2, 5, "us"},     {" 10 us", 20, 2, 10, "us"},
                           {" 20 us", 40, 2, 20, "us"},    {" 50 us", 100, 2, 50, "us"},
                           {"100 us", 200, 2, 100, "us"},  {"200 us", 50, 3, 200, "us"},
                           {"500 us", 125, 3, 500, "us"},  {"  1 ms", 250, 3, 1000, "ms"},
                           {"  2 ms", 125, 4, 2000, "ms"}, {"  4 ms", 250, 4, 4000, "ms"},
                           {"  8 ms", 125, 5, 8000, "ms"}, {" 16 ms", 250, 5, 16000, "ms"}};
  // Stops the test on a different row count, since the loop uses one index for both tables.
  ASSERT_EQ(kClockTable.size(), std::size(expected));
  for (std::size_t i = 0; i < kClockTable.size(); ++i) {
    const TClockRow& r = kClockTable[i];
    // Adds the row's text to a failure message, as the checks below do not name the row.
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(r.text, expected[i].text);
    EXPECT_EQ(r.divider, expected[i].divider);
    EXPECT_EQ(r.range, expected[i].range);
    EXPECT_EQ(r.sampleTimeUs, expected[i].sampleTimeUs);
    EXPECT_EQ(r.unit, expected[i].unit);
  }
  // Sample period steps of ranges 2..5, in ns: 0.5, 4, 16 and 64 us.
  EXPECT_EQ(kClockRangeStepNs[2], 500);
  EXPECT_EQ(kClockRangeStepNs[3], 4000);
  EXPECT_EQ(kClockRangeStepNs[4], 16000);
  EXPECT_EQ(kClockRangeStepNs[5], 64000);
}

}  // namespace
}  // namespace ruva::analyzer
