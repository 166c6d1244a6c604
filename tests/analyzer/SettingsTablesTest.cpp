/*
 * Checks how trigger text becomes a value and mask pair, how such a pair reads back as text, and
 * that the clock rows agree with the range steps. The word cases run through one parameterised
 * test, while the clock rows are tested by arithmetic in a loop rather than against a written
 * list.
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
  EXPECT_EQ(enc.value & enc.mask, enc.mask) << "don't-care bits are set in the value too";
}

// Of eight characters the first lands in bit 7: 10X0HL1X gives value 1010 1011 (0xAB) and mask
// 0010 0001 (0x21), with H read as 1 and L as 0.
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

TEST(TriggerWord, TextOfAnEncodingShowsXOneZero) {
  EXPECT_EQ(TriggerWordText(EncodeTriggerWord("10X0HL1X")), "10X0101X");
  EXPECT_EQ(TriggerWordText(EncodeTriggerWord("01")), "XXXXXX01");
  EXPECT_EQ(TriggerWordText({0xFF, 0xFF}), "XXXXXXXX");
}

TEST(ClockTable, InternalClocksAreDividerTimesRangeStep) {
  for (std::size_t i = 1; i < kClockTable.size(); ++i) {
    const TClockRow& r = kClockTable[i];
    // The range must be checked before it indexes the step table, so a row outside 2..5 ends the
    // test here.
    ASSERT_GE(r.range, 2);
    ASSERT_LE(r.range, 5);
    // Both sides are in ns: divider 20 in range 2 gives 20 * 500 = 10000, which is 10 us.
    EXPECT_EQ(static_cast<std::int64_t>(r.divider) * kClockRangeStepNs[r.range],
              static_cast<std::int64_t>(r.sampleTimeUs) * 1000)
        << r.text;
    EXPECT_EQ(r.text.size(), 6u);
    EXPECT_EQ(r.unit, r.sampleTimeUs >= 1000 ? "ms" : "us");
  }
  EXPECT_EQ(kClockTable[0].range, 0);
  EXPECT_EQ(kClockTable[0].unit, "Sp");
}

}  // namespace
}  // namespace ruva::analyzer
