/*
 * Checks Round48, which rounds a real to a 40-bit significand with a limited exponent, and
 * Trunc32, which cuts a real to a 32-bit integer or returns no value. Results are compared
 * exactly, apart from one tolerance check on a third.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pulsegen/Real48.h"

namespace ruva::pulsegen {
namespace {

// Exact powers of two let the table name single bits: next to 1 the spacing is P2(-39), so 1 +
// P2(-40) is a tie.
TReal P2(int e) { return std::ldexp(TReal{1}, e); }

TEST(Real48, RoundsToFortyBitSignificandWithinTheFormatsRange) {
  const TReal inf = std::numeric_limits<TReal>::infinity();
  struct TCase {
    const char* what;
    TReal in, out;
  } cases[] = {
      {"exact", 500, 500},
      {"quarter", 0.25L, 0.25L},
      {"zero", 0, 0},
      {"below half an ulp", 1 + P2(-41), 1},
      {"tie to even, down", 1 + P2(-40), 1},
      {"tie to even, up", 1 + 3 * P2(-40), 1 + P2(-38)},
      {"above half an ulp", 1 + P2(-40) + P2(-45), 1 + P2(-39)},
      {"negative", -(1 + P2(-40) + P2(-45)), -(1 + P2(-39))},
      {"largest", P2(126) * (2 - P2(-39)), P2(126) * (2 - P2(-39))},
      {"carry beyond the largest", P2(127) * (1 - P2(-42)), inf},
      {"too large", 1e39L, inf},
      {"too large, negative", -1e39L, -inf},
      {"smallest", P2(-128), P2(-128)},
      {"below the smallest", P2(-129), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Round48(c.in), c.out) << c.what;
}

TEST(Real48, ThirdKeepsTwelveDigits) {
  const TReal third = Round48(TReal{1} / 3);
  EXPECT_NE(third, TReal{1} / 3);
  EXPECT_NEAR(static_cast<double>(third), 1.0 / 3, 1e-12);
  // Rounding a value that is already rounded must not move it again.
  EXPECT_EQ(Round48(third), third);
}

TEST(Real48, TruncCutsTowardZeroAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(Trunc32(10.9L), 10);
  EXPECT_EQ(Trunc32(-10.9L), -10);
  EXPECT_EQ(Trunc32(2147483647.9L), 2147483647);
  // The fraction is cut before the range check, so half a unit beyond either limit still fits.
  EXPECT_EQ(Trunc32(-2147483648.5L), -2147483647 - 1);
  EXPECT_FALSE(Trunc32(2147483648.0L));
  EXPECT_FALSE(Trunc32(std::numeric_limits<TReal>::infinity()));
}

}  // namespace
}  // namespace ruva::pulsegen
