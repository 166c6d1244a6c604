#pragma once
// Measurements between the cursors: per channel the edges, the time spent high
// and low, and where a channel rises at least twice the period, frequency and
// duty cycle. Qt-free; the window and ruva-cli print the same table.
//
// Over the samples lo..hi (the cursors in either order): an edge is a change
// between two neighbouring samples of the range; high and low time count the
// samples at each level, each one sample time long. Period, frequency and duty
// are taken over the whole periods from the first to the last rising edge:
// period = (last rise - first rise) / (rises - 1), duty = the share of those
// samples that are high.
//
// Times are in the capture's unit as the cursor read-outs show it (us below
// 1 ms per sample, ms from there), or in samples ("Sp") with an external clock.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/acquisition/AnalyzerState.h"

namespace ruva::analyzer::measure {

struct TChannelMeasure {
  int rises = 0;
  int falls = 0;
  int highSamples = 0;
  int lowSamples = 0;
  std::optional<double> periodSamples;  // with at least two rising edges
  std::optional<double> duty;           // 0..1, over the whole periods
};

// Channel n at index n.
std::array<TChannelMeasure, 8> MeasureChannels(const TAnalyzerState& s, int cursorA, int cursorB);

// The report pane's lines: "* " headers, an empty line, a title row and one
// row per channel from CH 7 down to CH 0, an empty line and "* END".
std::vector<std::string> MeasureReport(const TAnalyzerState& s, int cursorA, int cursorB);

}  // namespace ruva::analyzer::measure
