/*
 * Paints the timing chart and its overview strip, and keeps the cursor readouts in step with them.
 * RedrawView clears the chart, draws traces and ticks in copy mode, and then lays the cursors and
 * the trigger mark over them in XOR mode. From then on a cursor moves without a redraw:
 * PlaceCursor XORs the old band away and the new one in. That works only while the state's cursor
 * fields, its view and the chart width still match what is on the chart, so a changed view or a
 * directly changed cursor calls for RedrawView.
 */
#include "analyzer/view/Diagram.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

#include "analyzer/view/ViewMath.h"

namespace ruva::analyzer::view {

namespace {

// The marker band of sample p: one stroke while a sample is at most 2 pixels
// wide, else every second column from x + 1 on, leaving the sample's left edge
// column free.
template <class Stroke>
void ForEachBandColumn(const TAnalyzerState& s, int chartWidth, int p, Stroke stroke) {
  const TSampleRange view = SafeView(s);
  const double pps = static_cast<double>(chartWidth) / view.Length();
  const int x = static_cast<int>(pps * (p - view.first));  // truncates toward zero
  // With 512 pixels for 100 samples, pps is 5.12 and limit 5, so sample 10 of a view from 0 has x
  // = 51 and strokes at 52 and 54. Below one pixel per sample limit is 0, and the do loop still
  // gives one stroke.
  const int limit = static_cast<int>(pps);
  int k = pps > 2.0 ? 1 : 0;
  do {
    stroke(x + k);
    k += 2;
  } while (k < limit);
}

// Its own inverse: a second call with the same position, view, chart size and colour restores the
// pixels. It runs from row 4 to h - 4, clear of the event ticks at the two edges.
void DrawLongBand(const TAnalyzerState& s, ICanvas& chart, int p, TRgb color) {
  chart.SetPen(color, 1, EPenStyle::Solid, EPenMode::Xor);
  const int h = chart.Height();
  ForEachBandColumn(s, chart.Width(), p, [&](int c) {
    chart.MoveTo(c, 4);
    chart.LineTo(c, h - 4);
  });
}

bool InView(const TAnalyzerState& s, int p) {
  const TSampleRange view = SafeView(s);
  return view.first <= p && p <= view.last;
}

// Time per sample in the unit TimeUnit names: microseconds below one
// millisecond per sample, milliseconds from there on.
std::int64_t TimeStep(const TAnalyzerState& s) {
  // 500 stays 500 and 20000 becomes 20; whatever sets TimeUnit must switch at the same limit.
  return s.SampleTime < 1000 ? s.SampleTime : s.SampleTime / 1000;
}

// The readouts multiply in 32 bits; a product that does not fit wraps as it
// did there instead of overflowing.
std::string TimeText(const TAnalyzerState& s, std::int64_t samples) {
  // The product is formed in 64 bits and then cut to 32, so 2147483648 reads as -2147483648.
  const auto value = static_cast<std::int32_t>(samples * TimeStep(s));
  return std::to_string(value) + s.TimeUnit.Str();
}

std::string BinText(std::uint8_t v) {
  std::string text(8, '0');
  // Bit 0 goes to the last character: 0x05 gives "00000101".
  for (int bit = 0; bit < 8; ++bit)
    if (v & (1u << bit)) text[7 - bit] = '1';
  return text;
}

std::string HexText(std::uint8_t v) {
  // Two digits and the terminator; a byte never needs more.
  char text[3];
  std::snprintf(text, sizeof text, "%02X", v);
  return text;
}

std::string DecText(std::uint8_t v) {
  char text[4];
  std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(v));
  return text;
}

// What differs between the two cursors. The member pointer lets PlaceCursor read and write either
// state field with the same code.
struct TCursorKind {
  std::int16_t TAnalyzerState::*field;
  TRgb color;
  EReadout pos, bin, hex, dec;
};

constexpr TCursorKind kCursor1{&TAnalyzerState::Cursor1, kCyan,
                               EReadout::Lab_C1Pos,      EReadout::Lab_C1Bin,
                               EReadout::Lab_C1Hex,      EReadout::Lab_C1Dec};
constexpr TCursorKind kCursor2{&TAnalyzerState::Cursor2, kGreen,
                               EReadout::Lab_C2Pos,      EReadout::Lab_C2Bin,
                               EReadout::Lab_C2Hex,      EReadout::Lab_C2Dec};

// Returns whether it drew.
bool PlaceCursor(const TCursorKind& kind, TAnalyzerState& s, IViewHost& host, int position,
                 bool eraseOld) {
  const int p = position;
  bool drew = false;
  if (InView(s, p)) {
    ICanvas& chart = host.Chart();
    // Read before the field is overwritten, since it is the only record of where the old band
    // stands.
    const int old = s.*kind.field;
    // An old cursor outside the view has no band on the chart, and XOR would paint one instead of
    // removing it. If old equals p, the band is removed and drawn again.
    if (eraseOld && InView(s, old)) DrawLongBand(s, chart, old, kind.color);
    DrawLongBand(s, chart, p, kind.color);
    // InView has limited p to 0..2047, so it fits 16 bits.
    s.*kind.field = static_cast<std::int16_t>(p);
    drew = true;
  }
  const std::uint8_t sample = s.Samples[static_cast<std::size_t>(ClampSample(p))];
  host.SetReadout(kind.pos, TimeText(s, p));
  // Uses the stored cursors, so it must follow the assignment above. For a position outside the
  // view the difference stays as it was, while the other readouts follow the position.
  host.SetReadout(EReadout::Label21, TimeText(s, std::int64_t{s.Cursor2} - s.Cursor1));
  host.SetReadout(kind.bin, BinText(sample));
  host.SetReadout(kind.hex, HexText(sample));
  host.SetReadout(kind.dec, DecText(sample));
  return drew;
}

void DrawTraces(const TAnalyzerState& s, ICanvas& chart, TSampleRange range) {
  const int w = chart.Width();
  const double pps = static_cast<double>(w) / range.Length();
  // Up to 33 visible samples get the thicker line.
  const int traceWidth = range.last - range.first <= 32 ? 2 : 1;
  for (int channel = 7; channel >= 0; --channel) {
    const int yLow = ChannelLowY(channel);
    const int yHigh = ChannelHighY(channel);
    chart.SetPen(kGrey, 1, EPenStyle::Solid, EPenMode::Copy);
    chart.MoveTo(0, yLow);
    chart.LineTo(w, yLow);
    chart.MoveTo(0, yHigh);
    chart.LineTo(w, yHigh);

    chart.SetPen(kYellow, traceWidth, EPenStyle::Solid, EPenMode::Copy);
    const auto mask = static_cast<std::uint8_t>(1u << channel);
    // x is accumulated, not recomputed as a product, so the columns of the
    // sample boundaries are those of a running sum.
    double acc = 0.0;
    // The left edge of the current sample, where a level change draws its vertical line. With 512
    // pixels and four samples x runs 128, 256, 384, 512, so a change at the second sample is drawn
    // at 128.
    int prevX = 0;
    bool prevLevel = false;
    for (int i = range.first; i <= range.last; ++i) {
      acc += pps;
      const int x = static_cast<int>(acc);
      const bool level = (s.Samples[static_cast<std::size_t>(i)] & mask) != 0;
      const int y = level ? yHigh : yLow;
      if (i == range.first)
        chart.MoveTo(0, y);
      else if (level != prevLevel)
        chart.LineTo(prevX, y);  // the edge, at the left boundary of the new level
      // The pen stands at (prevX, y): a line to x = prevX would draw nothing,
      // and below one pixel per sample most of them are such lines.
      if (x != prevX) chart.LineTo(x, y);
      prevLevel = level;
      prevX = x;
    }
  }
  chart.SetPen(kYellow, 1, EPenStyle::Solid, EPenMode::Copy);
}

void DrawOverview(ICanvas& strip, TSampleRange range) {
  const int w2 = strip.Width();
  strip.SetBrush(kBlack);
  strip.FillRect(0, 0, w2, strip.Height());
  strip.SetPen(kYellow, 1, EPenStyle::Solid, EPenMode::Copy);
  // The divisor is 2047, so the full view runs to x = W2, one past the strip.
  const int x1 = RoundHalfEven(range.first * static_cast<double>(w2) / kLastSample);
  const int x2 = RoundHalfEven(range.last * static_cast<double>(w2) / kLastSample);
  for (int y = 2; y <= 6; ++y) {
    strip.MoveTo(x1, y);
    strip.LineTo(x2, y);
  }
}

}  // namespace

void RedrawView(TAnalyzerState& s, IViewHost& host, int first, int last) {
  if (host.ReportPaneVisible()) host.HideReportPaneNow();
  // Traces, labels and the overview follow this range, but ticks and bands are placed by the view
  // in the state, so the two must agree for the markers to line up.
  const TSampleRange range = SafeRange(first, last);
  ICanvas& chart = host.Chart();
  chart.SetBrush(kBlack);
  chart.FillRect(0, 0, chart.Width(), chart.Height());
  DrawTraces(s, chart, range);

  host.SetReadout(EReadout::Label22, std::to_string(range.first));
  host.SetReadout(EReadout::Label23, std::to_string(range.last));

  if (host.ShowTriggerEvents()) {
    // Bits set in TriggerMask are ignored, provided they are also set in TriggerValue. With mask
    // 0xF0 and value 0xF5, sample 0x35 matches and 0x34 does not.
    for (int i = range.first; i <= range.last; ++i)
      if ((s.Samples[static_cast<std::size_t>(i)] | s.TriggerMask) == s.TriggerValue)
        DrawEventTick(s, chart, i);
  }
  // A sample that is also a trigger event is ticked twice, which changes nothing in copy mode.
  for (int i : host.MarkedSamples())
    if (i >= range.first && i <= range.last) DrawEventTick(s, chart, i);
  // No erasing here: the fill above has already removed the old bands, and XORing them again would
  // leave stray ones.
  PlaceCursor(kCursor1, s, host, s.Cursor1, false);
  PlaceCursor(kCursor2, s, host, s.Cursor2, false);
  DrawTriggerMark(s, chart, s.PreTriggerOffset);

  DrawOverview(host.Overview(), range);
  host.ChartChanged();
}

void PlaceCursor1(TAnalyzerState& s, IViewHost& host, int position, bool eraseOld) {
  // The readouts are updated either way; the host is told to repaint only when pixels changed.
  if (PlaceCursor(kCursor1, s, host, position, eraseOld)) host.ChartChanged();
}

void PlaceCursor2(TAnalyzerState& s, IViewHost& host, int position, bool eraseOld) {
  if (PlaceCursor(kCursor2, s, host, position, eraseOld)) host.ChartChanged();
}

// Drawing it twice at one position removes it, so a full redraw calls it once. It does not notify
// the host.
void DrawTriggerMark(const TAnalyzerState& s, ICanvas& chart, int position) {
  if (!InView(s, position)) return;
  DrawLongBand(s, chart, position, kRed);
}

void DrawEventTick(const TAnalyzerState& s, ICanvas& chart, int position) {
  // Copy mode means a tick cannot be taken back by drawing it again; only a redraw clears it.
  chart.SetPen(kRed, 1, EPenStyle::Solid, EPenMode::Copy);
  const int h = chart.Height();
  ForEachBandColumn(s, chart.Width(), ClampSample(position), [&](int c) {
    chart.MoveTo(c, 0);
    chart.LineTo(c, 3);
    chart.MoveTo(c, h);
    chart.LineTo(c, h - 4);
  });
}

void PaintBox3Paint(ICanvas& box) {
  struct TPoint {
    int x, y;
  };
  // The upper line rests at y = 3 with pulses up to 0, and the lower one rests at 6 with pulses
  // down to 9, so they never touch.
  static constexpr TPoint kUpper[] = {{0, 3},   {100, 3}, {100, 0}, {109, 0}, {109, 3},
                                      {112, 3}, {112, 0}, {115, 0}, {115, 3}, {118, 3},
                                      {118, 0}, {121, 0}, {121, 3}, {148, 3}};
  static constexpr TPoint kLower[] = {{0, 6},   {100, 6}, {100, 9}, {103, 9}, {103, 6}, {106, 6},
                                      {106, 9}, {109, 9}, {109, 6}, {112, 6}, {112, 9}, {115, 9},
                                      {115, 6}, {118, 6}, {118, 9}, {121, 9}, {121, 6}, {148, 6}};
  box.SetPen(kGrey, 1, EPenStyle::Solid, EPenMode::Copy);
  // Taking the array by reference keeps its length, which std::size needs; the two lines have 14
  // and 18 points.
  auto polyline = [&box](const auto& points) {
    box.MoveTo(points[0].x, points[0].y);
    for (std::size_t i = 1; i < std::size(points); ++i) box.LineTo(points[i].x, points[i].y);
  };
  polyline(kUpper);
  polyline(kLower);
}

}  // namespace ruva::analyzer::view
