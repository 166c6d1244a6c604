#pragma once
// Measurements between the cursors: per channel the edges, the time spent high
// and low in total, the shortest and the longest high and low pulse, and where
// a channel rises at least twice the period, frequency and duty cycle.
// Qt-free; the window's Analyze > Measure and `ruva-cli measure` print the
// same table.
//
// Over the samples lo..hi (the cursors in either order, clamped to the
// buffer): an edge is a change between two neighbouring samples of the range;
// the totals count the samples at each level. A pulse is a run of one level
// with an edge at both ends inside the range, so a run cut off by a cursor is
// no pulse (it would look like a glitch). Period, frequency and duty are taken
// over the whole periods from the first to the last rising edge: period =
// (last rise - first rise) / (rises - 1), duty = the share of those samples
// that are high.
//
// Times are in the unit of the cursor read-outs: us below 1 ms per sample, ms
// from there; with an external clock and in STATE a sample has no duration
// and times are sample counts.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/acquisition/AnalyzerState.h"

namespace ruva::analyzer::measure {

// Shortest and longest complete pulse of one level, in samples.
struct TPulseSpan {
  int shortest = 0;
  int longest = 0;
};

struct TChannelMeasure {
  int rises = 0;
  int falls = 0;
  int highSamples = 0;
  int lowSamples = 0;
  std::optional<TPulseSpan> highPulse;  // with at least one complete high pulse
  std::optional<TPulseSpan> lowPulse;
  std::optional<double> periodSamples;  // with at least two rising edges
  std::optional<double> duty;           // 0..1, over the whole periods
};

// Channel n at index n.
std::array<TChannelMeasure, 8> MeasureChannels(const TAnalyzerState& s, int cursorA, int cursorB);

// The widest line of the report: it fits the report pane (529 pixels of
// Courier New 15 px) without wrapping.
inline constexpr std::size_t kMeasureReportWidth = 56;

// The report pane's lines: "* " headers naming the range and the unit, an
// empty line, the edge table (rises, falls, period, frequency, duty), an empty
// line, the pulse table (total, shortest, longest, high and low), an empty
// line and "* END". Both tables have one row per channel, CH 7 first; "-"
// where there is nothing to measure.
std::vector<std::string> MeasureReport(const TAnalyzerState& s, int cursorA, int cursorB);

}  // namespace ruva::analyzer::measure
