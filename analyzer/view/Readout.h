#pragma once
// What the decoder view reads out under the pointer and between the cursors.
//
// The pulse under the pointer: the run of one level of a channel that holds
// the sample, and the cycle it belongs to, a high run with the low run after
// it (so a low run's cycle is the high run before it and itself). A run that
// reaches an end of the buffer has no known width; a cycle is only given
// when both its runs are whole.

#include <optional>
#include <string>

#include "analyzer/acquisition/AnalyzerState.h"

namespace ruva::analyzer::view {

struct TPulse {
  bool high = false;
  int first = 0, last = 0;           // the run, both included
  bool whole = false;                // edges at both ends inside the buffer
  std::optional<int> periodSamples;  // the cycle's length
  std::optional<int> highSamples;    // its high run
};

TPulse PulseAt(const TAnalyzerState& s, int channel, int sample);

// "48 µs", "1.234 ms", "2.5 s" for a duration in µs; "12 samples" without a
// sample clock.
std::string DurationText(const TAnalyzerState& s, long long samples);
// "20.83 kHz" for a period of `samples`, or "" without a sample clock.
std::string FrequencyText(const TAnalyzerState& s, long long samples);

// "CH1 high 12 samples (48 µs) · period 24 samples (96 µs, 10.42 kHz) · duty 50.0 %"
std::string PulseText(const TAnalyzerState& s, const TPulse& p, const std::string& channelName);
// "Δt 1.400 ms  1/Δt 714.3 Hz" between the cursors ("Δ 350 samples" without
// a sample clock).
std::string CursorDeltaText(const TAnalyzerState& s);

}  // namespace ruva::analyzer::view
