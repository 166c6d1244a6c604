#pragma once
// The 48-bit real in which the pulse quantities are kept: 1 sign bit, a 39-bit
// fraction with an implicit leading 1 and an 8-bit exponent (bias 129, 0 means
// the value 0); magnitudes from about 2.9e-39 to 1.7e38, about 12 decimal
// digits. Arithmetic runs in long double (x87 extended); every stored result
// goes through Round48.

#include <cstdint>
#include <optional>

namespace ruva::pulsegen {

using TReal = long double;

// The nearest 48-bit value to x (ties to even). Beyond the format's largest
// magnitude the result is an infinity of x's sign, which no quantity accepts:
// the operations treat it as out of limits. Below its smallest magnitude, 0.
// NaN stays NaN.
TReal Round48(TReal x);

// Trunc into a 32-bit signed integer, cutting toward zero; nothing when the
// value does not fit (or is not finite).
std::optional<std::int32_t> Trunc32(TReal x);

}  // namespace ruva::pulsegen
