/*
 * Table-driven checks of the two parsers for typed numbers: ParseValueText for real values and
 * ParseCountText for 32-bit integers. Each table pairs a text with its value, or with nullopt
 * where the text must be refused. The loops print the failing text in quotes, so that a blank or
 * an empty string shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "pulsegen/NumberSyntax.h"

namespace ruva::pulsegen {
namespace {

TEST(NumberSyntax, ValueFields) {
  struct TCase {
    const char* text;
    std::optional<TReal> value;
  } cases[] = {
      {"500", 500},
      {"2.", 2},
      {".", 0},
      {"-.", 0},
      {".5", 0.5L},
      {"  2.6", 2.6L},
      {"+3", 3},
      {"-20", -20},
      {"1E3", 1000},
      {"1e-3", 0.001L},
      {"2.5E+2", 250},
      {"007", 7},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {" ", std::nullopt},
      {"2 ", std::nullopt},
      {"2.5.", std::nullopt},
      {"2,5", std::nullopt},
      {"1E", std::nullopt},
      {"1E+", std::nullopt},
      {"E3", std::nullopt},
      {".E3", 0},
      {"0x10", std::nullopt},
      {"$10", std::nullopt},
      {"--1", std::nullopt},
      {"\t1", std::nullopt},
      {"1 000", std::nullopt},
      {"inf", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto v = ParseValueText(c.text);
    // Presence has to agree before the values are compared, because the comparison dereferences
    // both optionals; a mismatch ends the test at that row.
    ASSERT_EQ(v.has_value(), c.value.has_value()) << "'" << c.text << "'";
    if (v) {
      EXPECT_EQ(*v, *c.value) << "'" << c.text << "'";
    }
  }
  // An exponent out of range is not a refusal: it parses to infinity or to zero.
  EXPECT_TRUE(std::isinf(*ParseValueText("1E99999")));
  EXPECT_EQ(*ParseValueText("1E-99999"), 0);
  // The table row for "-." cannot see the sign, since -0 equals 0.
  EXPECT_TRUE(std::signbit(*ParseValueText("-.")));
}

// Hex digits are a 32-bit pattern, so $FFFFFFFF gives -1, while decimal 2147483648 is over the
// signed limit and refused.
TEST(NumberSyntax, BurstCountField) {
  struct TCase {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"100", 100},
      {"  7", 7},
      {"+5", 5},
      {"-5", -5},
      {"$FF", 255},
      {"$ff", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"65535", 65535},
      {"2147483648", std::nullopt},
      {"$100000000", std::nullopt},
      {"$000000064", 100},  // leading zeros do not count against the 32 bits
      {"$0FFFFFFFF", -1},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"1.0", std::nullopt},
      {"12 ", std::nullopt},
      {"1E3", std::nullopt},
      {"A", std::nullopt},
      {"$G", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCountText(c.text), c.value) << "'" << c.text << "'";
}

}  // namespace
}  // namespace ruva::pulsegen
