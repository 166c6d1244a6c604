#pragma once
// What the bus reports share: the analysed range from the cursors, the time
// text of an event line and hexadecimal digits.

#include <cstdint>
#include <optional>
#include <string>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/acquisition/Capture.h"

namespace ruva::analyzer::decoders {

// The samples from the lower to the higher cursor, both included.
using TReportRange = TSampleRange;

// nullopt when the cursors are equal (the report is its header only).
// Otherwise the lower and the higher cursor, each clamped into 0..2047, so
// that a cursor out of range (a foreign capture file) never reads past the
// buffer.
std::optional<TReportRange> ReportRange(const TAnalyzerState& s);

// The range ordered and clamped into 0..2047.
TReportRange InBuffer(TSampleRange range);

// The time of an event at sample n (counted from the buffer's first sample):
// with an external clock or in STATE mode (source mode 1, 2, 5) n and one
// blank ("37 "); otherwise n x SampleTime, computed in 32 bits, and "us"
// ("185us").
std::string EventTimeText(const TAnalyzerState& s, int n);
std::string EventTimeText(const TCapture& c, int n);

// "0123456789ABCDEF"[v & 15].
char HexDigit(unsigned v);

// v (0..255) in decimal padded on the left with "0" to `width` digits.
std::string ZeroPadded(unsigned v, int width);

}  // namespace ruva::analyzer::decoders
