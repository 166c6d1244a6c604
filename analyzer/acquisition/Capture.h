#pragma once
// A capture as the code that reads it sees it: the 2048 samples, the source
// mode they were taken in, how long a sample is and where the trigger fell.
// The decoders, the tracks, the history and the exporters take this value and
// an explicit sample range, never the window's state record with its cursors,
// drag state and editors. The record hands the value out (CaptureOf).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/acquisition/SourceMode.h"

namespace ruva::analyzer {

// Samples first..last, both included.
struct TSampleRange {
  int first = 0;
  int last = 0;
  int Length() const { return last - first + 1; }
  bool operator==(const TSampleRange&) const = default;
};

inline constexpr TSampleRange kWholeBuffer{0, kSampleCount - 1};

struct TCapture {
  std::array<std::uint8_t, kSampleCount> samples{};  // 0 = oldest; bit n = CH n
  TSourceMode mode = TSourceMode::InternalClock;
  // Microseconds per sample (may be fractional); none when the samples are
  // counted, not timed (external clock, STATE mode).
  std::optional<double> sampleTimeUs;
  int triggerPosition = 0;  // sample index of the trigger point
};

inline TCapture CaptureOf(const TAnalyzerState& s) {
  TCapture c;
  c.samples = s.Samples;
  c.mode = ModeOf(s);
  if (HasSampleTime(c.mode)) c.sampleTimeUs = static_cast<double>(s.SampleTime);
  c.triggerPosition = s.PreTriggerOffset;
  return c;
}

// The samples from the lower to the higher cursor, each clamped into
// 0..2047 (a foreign capture file's cursor never reads past the buffer).
inline TSampleRange CursorRange(const TAnalyzerState& s) {
  const int a = std::clamp<int>(s.Cursor1, 0, kSampleCount - 1);
  const int b = std::clamp<int>(s.Cursor2, 0, kSampleCount - 1);
  return {std::min(a, b), std::max(a, b)};
}

// How long a sample is in whole microseconds, or 0 when the capture counts
// samples (external clock, STATE mode).
inline std::int32_t SamplePeriodUs(const TCapture& c) {
  return c.sampleTimeUs ? static_cast<std::int32_t>(std::lround(*c.sampleTimeUs)) : 0;
}

}  // namespace ruva::analyzer
