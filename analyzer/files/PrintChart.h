#pragma once
// The printed chart: the visible part of the diagram as a black line drawing
// on one page, with no text. Qt-free; it draws on any canvas (the printer's
// QPainter canvas on paper, a recording canvas in tests).
//
// Geometry in device pixels, origin at the top left of the printable area:
// W = canvas width; step = W / (last - first + 1); row k (CH 7 = 0 .. CH 0 = 7)
// low at y = 200 + 120 k, high 60 above; markers from y = 140 to 1160. The
// heights are fixed pixels and do not follow the resolution.
//
// Pens, all black: level lines dotted 1; trace segments solid 3 and edges
// solid 2, copy mode; trigger mark dashed 1 and cursors dotted 1, mask mode.

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/view/Canvas.h"

namespace ruva::analyzer::files {

inline constexpr int kPrintRowLow0 = 200;  // low level of CH 7
inline constexpr int kPrintRowPitch = 120;
inline constexpr int kPrintHighAbove = 60;
inline constexpr int kPrintMarkTop = 140;
inline constexpr int kPrintMarkBottom = 1160;

// Draws samples first..last (both included) of state.Samples, the trigger
// mark at PreTriggerOffset and both cursors where they lie in first..last.
// Sample i's trace ends at x = Trunc((i - first + 1) * step), summed step by
// step; a marker stands at Round((i - first) * step), halves to even. The
// range is cut to the buffer 0..2047; an empty range draws nothing.
void PrintChart(const TAnalyzerState& state, view::ICanvas& canvas, int first, int last);

}  // namespace ruva::analyzer::files
