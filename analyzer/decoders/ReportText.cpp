/*
 * Gives the decoders a valid, ordered sample range from two cursors that may lie anywhere, and
 * small text pieces for their event lines.
 */
#include "analyzer/decoders/ReportText.h"

#include <algorithm>

namespace ruva::analyzer::decoders {

namespace {

int Clamped(int cursor) { return std::clamp(cursor, 0, kSampleCount - 1); }

}  // namespace

std::optional<TReportRange> ReportRange(const TAnalyzerState& s) {
  // Compares the raw cursors, before clamping: 3000 and 5000 differ, so they give the one-sample
  // range 2047..2047, not nullopt.
  if (s.Cursor1 == s.Cursor2) return std::nullopt;
  const int a = Clamped(s.Cursor1), b = Clamped(s.Cursor2);
  return TReportRange{std::min(a, b), std::max(a, b)};
}

std::string EventTimeText(const TAnalyzerState& s, int n) {
  if (!HasSampleTime(ModeOf(s))) return std::to_string(n) + " ";
  // 32-bit product as the instrument's program forms it; wraps, never traps.
  const auto us = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) *
                                            static_cast<std::uint32_t>(s.SampleTime));
  return std::to_string(us) + "us";
}

char HexDigit(unsigned v) { return "0123456789ABCDEF"[v & 15]; }

std::string ZeroPadded(unsigned v, int width) {
  std::string text = std::to_string(v);
  // Text already at or beyond the width stays uncut: 7 at width 3 gives "007", 255 at width 2
  // stays "255".
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
  return text;
}

}  // namespace ruva::analyzer::decoders
