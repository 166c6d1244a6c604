/*
 * Draws the sample range as eight traces, one under the other, and lays the marker lines over
 * them. PrintChart cuts the range and works out one step for the whole page, and Channel and
 * Markers both add up that same step, so the markers fit the traces. The cut has to come first,
 * because Channel indexes the buffer with the range as it gets it.
 */
#include "analyzer/files/PrintChart.h"

#include <algorithm>
#include <cmath>

namespace ruva::analyzer::files {

namespace {

using view::EPenMode;
using view::EPenStyle;

constexpr view::TRgb kBlack{0, 0, 0};

void Line(view::ICanvas& c, int x0, int y0, int x1, int y1) {
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
}

void Channel(const TAnalyzerState& s, view::ICanvas& c, int row, int first, int last, double step) {
  const int width = c.Width();
  const int yLow = kPrintRowLow0 + kPrintRowPitch * row;
  const int yHigh = yLow - kPrintHighAbove;
  // Row 0 tests 0x80, which is CH 7, and row 7 tests 0x01, which is CH 0.
  const unsigned bit = 0x80u >> row;

  c.SetPen(kBlack, 1, EPenStyle::Dot, EPenMode::Copy);
  Line(c, 0, yLow, width, yLow);
  Line(c, 0, yHigh, width, yHigh);
  c.MoveTo(0, yLow);
  c.SetPen(kBlack, 1, EPenStyle::Solid, EPenMode::Copy);

  // The sum is accumulated, not recomputed as a product, so that x follows
  // the same rounding as the samples before it.
  double acc = 0;
  int prevX = 0;
  bool prevLevel = false;
  for (int i = first; i <= last; ++i) {
    // The step is added before drawing, so x is the right boundary of sample i: with a step of 250
    // the first sample runs from 0 to 250.
    acc += step;
    const int x = static_cast<int>(std::trunc(acc));
    const bool level = (s.Samples[static_cast<std::size_t>(i)] & bit) != 0;
    const int y = level ? yHigh : yLow;
    if (i == first)
      c.MoveTo(0, y);
    else if (level != prevLevel)
      c.LineTo(prevX, y);  // the edge at the left boundary of sample i, width 2
    c.SetPen(kBlack, 3, EPenStyle::Solid, EPenMode::Copy);
    c.LineTo(x, y);
    // This pen stays set for the edge that the next sample may draw.
    c.SetPen(kBlack, 2, EPenStyle::Solid, EPenMode::Copy);
    prevX = x;
    prevLevel = level;
  }
}

void Markers(const TAnalyzerState& s, view::ICanvas& c, int first, int last, double step) {
  double acc = 0;
  for (int i = first; i <= last; ++i) {
    const int x = static_cast<int>(std::nearbyint(acc));  // halves go to the even neighbour
    c.SetPen(kBlack, 1, EPenStyle::Dash, EPenMode::Mask);
    if (i == s.PreTriggerOffset) Line(c, x, kPrintMarkTop, x, kPrintMarkBottom);
    c.SetPen(kBlack, 1, EPenStyle::Dot, EPenMode::Mask);
    if (i == s.Cursor1) Line(c, x, kPrintMarkTop, x, kPrintMarkBottom);
    if (i == s.Cursor2) Line(c, x, kPrintMarkTop, x, kPrintMarkBottom);
    // Added after drawing, unlike in Channel, so a marker stands at the left boundary of its
    // sample.
    acc += step;
  }
}

}  // namespace

void PrintChart(const TAnalyzerState& state, view::ICanvas& canvas, int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, kSampleCount - 1);
  if (last < first) return;
  // The divisor is at least 1, as an empty range has already returned.
  const double step = static_cast<double>(canvas.Width()) / (last - first + 1);
  canvas.SetPen(kBlack, 1, EPenStyle::Solid, EPenMode::Copy);
  for (int row = 0; row < 8; ++row) Channel(state, canvas, row, first, last, step);
  Markers(state, canvas, first, last, step);
}

}  // namespace ruva::analyzer::files
