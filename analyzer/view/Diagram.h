#pragma once
// The timing diagram: eight channel traces of the visible samples on the chart
// (PaintBox1), the cursors, the trigger mark, the trigger-event ticks, the
// overview strip (PaintBox2) and the readouts. All geometry comes from the
// canvases' Width() and Height() at drawing time (512 x 197 and 457 x 9 in the
// window). The picture lives in the chart's pixels: cursors and the trigger
// mark are XOR drawings that are drawn exactly once per RedrawView, and a
// cursor moves by drawing its old band a second time.
//
// Bad input: the drawing assumes 0 <= ViewFirst <= ViewLast <= 2047 and sample
// positions in 0..2047, but never reads outside Samples. Every entry point
// clamps what it is handed: a view's ends to 0..2047 and a view with last <
// first to the single sample first; a marker position outside 0..2047 is
// outside the view (not drawn), and a readout of it shows the nearest sample.
// Clamping changes what is drawn and read, never the view in the state.

#include <cstdint>
#include <span>
#include <string>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/view/Canvas.h"

namespace ruva::analyzer::view {

inline constexpr TRgb kBlack{0, 0, 0};
inline constexpr TRgb kGrey{128, 128, 128};  // level lines; also the button-shadow grey
inline constexpr TRgb kYellow{255, 255, 0};  // traces, overview bar
inline constexpr TRgb kCyan{0, 255, 255};    // cursor 1 (XOR)
inline constexpr TRgb kGreen{0, 255, 0};     // cursor 2 (XOR)
inline constexpr TRgb kRed{255, 0, 0};       // trigger mark (XOR), event ticks (copy)

// Rows: CH 7 at the top, 24 pixels apart, a 12-pixel swing. channel 0..7.
inline constexpr int ChannelLowY(int channel) { return 20 + 24 * (7 - channel); }
inline constexpr int ChannelHighY(int channel) { return ChannelLowY(channel) - 12; }

// The text fields the drawing writes.
enum class EReadout : std::uint8_t {
  Label22,    // first visible sample
  Label23,    // last visible sample
  Lab_C1Pos,  // cursor-1 time from sample 0, with TimeUnit
  Lab_C1Bin,  // sample under cursor 1: eight bits, CH 7 first
  Lab_C1Hex,  // two upper-case hex digits
  Lab_C1Dec,  // decimal, at least three digits
  Lab_C2Pos,
  Lab_C2Bin,
  Lab_C2Hex,
  Lab_C2Dec,
  Label21,  // (Cursor2 - Cursor1) in time, with TimeUnit; negative when C2 is left of C1
};

// What the drawing needs of the window; the window implements it, tests fake it.
class IViewHost {
 public:
  virtual ~IViewHost() = default;
  virtual ICanvas& Chart() = 0;                // PaintBox1, 512 x 197
  virtual ICanvas& Overview() = 0;             // PaintBox2, 457 x 9
  virtual bool ReportPaneVisible() const = 0;  // Memo1 shown
  virtual void HideReportPaneNow() = 0;        // hide Memo1 (its text stays)
  virtual bool ShowTriggerEvents() const = 0;  // CheckBox2 checked
  virtual void SetReadout(EReadout which, const std::string& text) = 0;
  virtual void ChartChanged() = 0;  // pixels of Chart()/Overview() changed: repaint them
  // Samples to mark with the event ticks besides the trigger events (those
  // where two compared captures differ), ascending.
  virtual std::span<const int> MarkedSamples() const { return {}; }
};

// The complete picture for samples first..last (callers pass ViewFirst and
// ViewLast): hides the report pane, clears and draws the chart, sets Label22
// and Label23, the event ticks if ShowTriggerEvents() and at MarkedSamples(), both cursors (without
// erasing), the trigger mark at PreTriggerOffset, and the overview strip.
// Markers are placed by the state's ViewFirst..ViewLast. Ends with ChartChanged.
void RedrawView(TAnalyzerState& s, IViewHost& host, int first, int last);

// Moves cursor 1 (2) to position if that is inside ViewFirst..ViewLast: erases
// the old band first when eraseOld and the old cursor is visible, draws the
// new band and sets Cursor1 (Cursor2). Outside the view nothing is drawn and
// the cursor stays. The readouts (position, delta, bin, hex, dec) are set from
// position in every case (the sample shown is the nearest one in 0..2047).
void PlaceCursor1(TAnalyzerState& s, IViewHost& host, int position, bool eraseOld);
void PlaceCursor2(TAnalyzerState& s, IViewHost& host, int position, bool eraseOld);

// The red XOR trigger-mark band at position, only if it is inside the view.
void DrawTriggerMark(const TAnalyzerState& s, ICanvas& chart, int position);
// The red tick pair at the top and bottom edge of the chart at position; no
// visibility test (the caller passes visible samples only).
void DrawEventTick(const TAnalyzerState& s, ICanvas& chart, int position);

// The fixed ornament of PaintBox3 (149 x 10): two small traces in
// button-shadow grey (128, 128, 128), copy, width 1, no fill.
void PaintBox3Paint(ICanvas& box);

}  // namespace ruva::analyzer::view
