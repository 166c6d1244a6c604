#pragma once
// The view commands: zoom, scroll, find, cursor clicks, the overview drag and
// the keys. Each moves ViewFirst..ViewLast and ends with RedrawView (a cursor
// click ends with PlaceCursor1/2 instead). The button commands begin with
// HideReportPane: a click that hides the report pane only redraws the chart
// it uncovers.
//
// They keep a valid view valid (0 <= ViewFirst <= ViewLast <= 2047); zoom out
// from a window of 1025..2047 samples, which only a loaded file can hold,
// shows the whole buffer; "<" and ">" on a window under 4 samples (no quarter
// to move by) keep it and redraw. With an invalid view they still compute, and
// RedrawView clamps what it draws.

#include <cstdint>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/view/Diagram.h"

namespace ruva::analyzer::view {

// Hides the report pane and draws the chart it uncovers again (RedrawView of
// ViewFirst..ViewLast); true if it was visible. Nothing if it was hidden.
bool HideReportPane(TAnalyzerState& s, IViewHost& host);

// Moves the view, keeping its length, so that p is in its middle, pushed back
// inside the buffer at either end; then RedrawView.
void CenterView(TAnalyzerState& s, IViewHost& host, int p);

void ZoomInClick(TAnalyzerState& s, IViewHost& host);     // "Z+": half the length, down to 16
void ZoomOutClick(TAnalyzerState& s, IViewHost& host);    // "Z-": double the length
void Button1Click(TAnalyzerState& s, IViewHost& host);    // "<<": one window left
void Button2Click(TAnalyzerState& s, IViewHost& host);    // "<": a quarter window left
void Button4Click(TAnalyzerState& s, IViewHost& host);    // ">": a quarter window right
void Button5Click(TAnalyzerState& s, IViewHost& host);    // ">>": one window right
void Button3Click(TAnalyzerState& s, IViewHost& host);    // "T": centre on PreTriggerOffset
void Lab_C1PosClick(TAnalyzerState& s, IViewHost& host);  // centre on Cursor1
void Lab_C2PosClick(TAnalyzerState& s, IViewHost& host);  // centre on Cursor2

enum class EMouseButton : std::uint8_t { Left, Right, Middle };

// Chart click, x in chart pixels: left places cursor 1, right cursor 2 (old
// line erased), middle nothing. y plays no part.
void PaintBox1MouseDown(TAnalyzerState& s, IViewHost& host, EMouseButton button, int x, int y);
// Overview strip, in strip pixels: a left press on the bar starts a drag; a
// press beside it does nothing. Moves inside the strip scroll the view by
// about 2047 / width samples per pixel; moves outside it are ignored.
void PaintBox2MouseDown(TAnalyzerState& s, IViewHost& host, EMouseButton button, int x, int y);
void PaintBox2MouseMove(TAnalyzerState& s, IViewHost& host, int x, int y);
void PaintBox2MouseUp(TAnalyzerState& s);  // any button ends the drag

// "Show all Triggerevents" changed: RedrawView.
void CheckBox2Click(TAnalyzerState& s, IViewHost& host);

// The mouse wheel over the chart. One notch zooms like "Z+" (zoomIn) or "Z-",
// keeping the sample under the pointer (x in chart pixels) at the pointer
// where the buffer allows; with the same lengths, bounds and do-nothing cases
// as the buttons. A scroll notch (Shift+wheel, a horizontal wheel) moves a
// quarter window like "<" and ">". Like the buttons, a notch that hides the
// report pane only redraws the chart.
void ChartWheelZoom(TAnalyzerState& s, IViewHost& host, int x, bool zoomIn);
void ChartWheelScroll(TAnalyzerState& s, IViewHost& host, bool right);
// The notch of ChartWheelZoom without the report pane step, for any plot:
// x of a plot `width` pixels wide that shows the view. The decoder view's
// wheel zooms through it too.
void WheelZoomAt(TAnalyzerState& s, IViewHost& host, int x, int width, bool zoomIn);

// Moves the view, keeping its length, to begin at first, pushed back inside
// the buffer; RedrawView when it moved.
void PanViewTo(TAnalyzerState& s, IViewHost& host, int first);
// Shows a..b (either order), widened around its middle to the 16 samples
// "Z+" stops at; RedrawView.
void ShowRange(TAnalyzerState& s, IViewHost& host, int a, int b);

// Virtual key codes as the old window system had them.
inline constexpr int kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
struct TShiftState {
  bool shift = false, ctrl = false, alt = false;
};
// Page Up/Down move the view 1 sample (16 with Ctrl alone), Home and End go to
// the buffer's ends; those four are redrawn and consumed (key := 0) even when
// the view cannot move. While the report pane is visible every key passes on
// untouched; other keys always do.
void FormKeyDown(TAnalyzerState& s, IViewHost& host, int& key, TShiftState shift);

}  // namespace ruva::analyzer::view
