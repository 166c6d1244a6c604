#include "pulsegen/Real48.h"

#include <cmath>
#include <limits>

namespace ruva::pulsegen {

namespace {
constexpr int kSignificandBits = 40;  // 39 stored plus the implicit 1
// frexp exponents e (x = m * 2^e, 0.5 <= |m| < 1) that the format holds:
// e = stored exponent - 128, stored exponent 1..255.
constexpr int kMinExponent = -127;
constexpr int kMaxExponent = 127;
}  // namespace

TReal Round48(TReal x) {
  if (x == 0 || !std::isfinite(x)) return x;
  int e = 0;
  const TReal m = std::frexp(x, &e);
  const TReal rounded =
      std::ldexp(std::nearbyint(std::ldexp(m, kSignificandBits)), e - kSignificandBits);
  std::frexp(rounded, &e);  // rounding may have carried into the next binade
  if (e > kMaxExponent) return std::copysign(std::numeric_limits<TReal>::infinity(), x);
  if (e < kMinExponent) return std::copysign(TReal{0}, x);
  return rounded;
}

std::optional<std::int32_t> Trunc32(TReal x) {
  if (!std::isfinite(x)) return std::nullopt;
  const TReal t = std::trunc(x);
  if (t < TReal{-2147483648.0L} || t > TReal{2147483647.0L}) return std::nullopt;
  return static_cast<std::int32_t>(t);
}

}  // namespace ruva::pulsegen
