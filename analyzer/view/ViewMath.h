#pragma once
// Small arithmetic shared by the drawing and the navigation.

#include <algorithm>
#include <cmath>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/acquisition/Capture.h"

namespace ruva::analyzer::view {

inline constexpr int kLastSample = kSampleCount - 1;

// Nearest integer, halves to the even neighbour, independent of the FPU's
// rounding mode.
inline int RoundHalfEven(double v) {
  const double lower = std::floor(v);
  const double diff = v - lower;
  int r = static_cast<int>(lower);
  if (diff > 0.5 || (diff == 0.5 && r % 2 != 0)) ++r;
  return r;
}

inline int ClampSample(int i) { return std::clamp(i, 0, kLastSample); }

using ruva::analyzer::TSampleRange;

// A sample range that is safe to index with: both ends in 0..2047, last not
// below first.
inline TSampleRange SafeRange(int first, int last) {
  first = ClampSample(first);
  last = std::max(ClampSample(last), first);
  return {first, last};
}

inline TSampleRange SafeView(const TAnalyzerState& s) { return SafeRange(s.ViewFirst, s.ViewLast); }

}  // namespace ruva::analyzer::view
