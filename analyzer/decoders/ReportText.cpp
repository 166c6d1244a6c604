/*
 * Turns the two cursors into an ordered sample range inside the buffer and formats the times and
 * digits of report lines. Both EventTimeText overloads end in TimeText and differ only in where
 * the period and the timed or untimed choice come from.
 */
#include "analyzer/decoders/ReportText.h"

#include <algorithm>

namespace ruva::analyzer::decoders {

namespace {

std::string TimeText(bool timed, std::int32_t periodUs, int n) {
  if (!timed) return std::to_string(n) + " ";
  // 32-bit product as the instrument's program forms it; wraps, never traps.
  const auto us = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) *
                                            static_cast<std::uint32_t>(periodUs));
  return std::to_string(us) + "us";
}

}  // namespace

std::optional<TReportRange> ReportRange(const TAnalyzerState& s) {
  if (s.Cursor1 == s.Cursor2) return std::nullopt;
  return CursorRange(s);
}

TReportRange InBuffer(TSampleRange range) {
  const int a = std::clamp(range.first, 0, kSampleCount - 1);
  const int b = std::clamp(range.last, 0, kSampleCount - 1);
  return {std::min(a, b), std::max(a, b)};
}

std::string EventTimeText(const TAnalyzerState& s, int n) {
  return TimeText(HasSampleTime(ModeOf(s)), s.SampleTime, n);
}

std::string EventTimeText(const TCapture& c, int n) {
  return TimeText(c.sampleTimeUs.has_value(), SamplePeriodUs(c), n);
}

char HexDigit(unsigned v) { return "0123456789ABCDEF"[v & 15]; }

std::string ZeroPadded(unsigned v, int width) {
  std::string text = std::to_string(v);
  // Pads but never cuts: 7 at width 3 becomes "007", 1234 stays "1234". The test also keeps the
  // unsigned subtraction from wrapping.
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
  return text;
}

}  // namespace ruva::analyzer::decoders
