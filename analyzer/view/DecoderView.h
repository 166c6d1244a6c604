#pragma once
// The decoder view: a time ruler, traces of the chosen channels over
// ViewFirst..ViewLast, then one row of annotation boxes for every shown row
// of every decoder, drawn on any canvas at any scale (1 on a normal screen,
// 1.25, 1.5, 2 on high-DPI ones); lengths are the constants below times the
// scale, rounded to device pixels.
//
// Layout, from the top:
//   the ruler (kRulerHeight): ticks at a readable spacing, labelled in
//     s/ms/µs from sample 0, or sample numbers where the capture has no
//     sample time (external clock, STATE)
//   one trace per channel (kTracePitch each, a kSwing swing)
//   one annotation row per shown decoder row (kRowPitch each)
// Traces and rows scroll up under the ruler by the style's scrollY. A label
// column of the style's labelWidth (kLabelWidth unless set) at the left names
// traces and rows, elided with "…" where a name does not fit (LabelAt gives
// it whole; a picture widens the column to its longest name instead). The samples fill the
// rest of the width, sample i from XOfSample(i) up to XOfSample(i + 1).
// Cursors and the trigger mark are XOR bands as in the chart (cyan, green,
// red) over traces and rows.
//
// A row is shown unless it is switched off (hiddenRows, by RowKey) or holds
// no annotation in the whole capture (unless allRows).
//
// A box is its colour (one hue per decoder, a shade per class) with a darker
// border and shows the longest of its texts that fits inside, in the
// proportional font; when none fits it shows a mark (a small dark square) if
// there is room for one, and a box narrower than three pixels is a
// full-height line of its colour, so that nothing drawn ever disappears.

#include <optional>
#include <string>
#include <vector>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/view/Annotations.h"
#include "analyzer/view/Canvas.h"
#include "analyzer/view/ViewMath.h"

namespace ruva::analyzer::view {

inline constexpr int kRulerHeight = 26;
inline constexpr int kTracePitch = 24;
inline constexpr int kSwing = 14;
inline constexpr int kRowPitch = 20;
inline constexpr int kRowHeight = 18;
inline constexpr int kLabelWidth = 150;
inline constexpr double kLabelPx = 12;  // names, ruler
inline constexpr double kBoxPx = 11;    // box texts
inline constexpr TRgb kViewBackground{0, 0, 0};
inline constexpr TRgb kRulerBackground{36, 36, 40};
inline constexpr TRgb kLabelColour{200, 200, 200};
inline constexpr TRgb kTextColour{0, 0, 0};
inline constexpr TRgb kMarkColour{255, 255, 255};

struct TDecoderViewStyle {
  double scale = 1;
  bool allChannels = false;  // all eight traces, else the channels the decoders read
  bool allRows = false;      // rows without annotations too
  std::vector<std::string> hiddenRows = {};    // RowKey of the rows switched off
  int scrollY = 0;                             // device pixels scrolled up under the ruler
  std::optional<TAnnotationRef> marked = {};   // framed in kMarkColour
  std::vector<std::string> channelNames = {};  // by channel; missing or empty: "CH n"
  int labelWidth = kLabelWidth;                // the label column, at scale 1
};

// How a row is named in the label column and where it is switched off:
// "decoder row".
std::string RowKey(const TDecoderTrack& t, const TAnnotationRow& r);
std::string ChannelName(const TDecoderViewStyle& style, int channel);

class TDecoderViewLayout {
 public:
  TDecoderViewLayout(const TAnalyzerState& s, const TAnnotationModel& m, TDecoderViewStyle style,
                     int width);

  double Scale() const { return m_style.scale; }
  // A length of the constants above in device pixels.
  int Px(double v) const { return static_cast<int>(v * m_style.scale + 0.5); }
  const TDecoderViewStyle& Style() const { return m_style; }
  int Width() const { return m_width; }
  TSampleRange View() const { return m_view; }
  const std::vector<int>& Channels() const { return m_channels; }  // top to bottom
  int PlotLeft() const { return Px(m_style.labelWidth); }
  // The names of the label column, top to bottom.
  std::vector<std::string> Labels(const TAnnotationModel& m) const;
  int RulerBottom() const { return Px(kRulerHeight); }
  int TraceTop(int k) const { return RulerBottom() - m_style.scrollY + Px(k * kTracePitch); }
  int RowCount() const { return static_cast<int>(m_rows.size()); }
  int RowTop(int k) const;  // k-th shown annotation row from the top
  int RowHeight() const { return Px(kRowHeight); }
  // The k-th shown row's decoder and row in the model.
  std::pair<int, int> RowOf(int k) const { return m_rows[static_cast<std::size_t>(k)]; }
  // The height everything needs, unscrolled.
  int NaturalHeight() const {
    return RowTop(RowCount()) + m_style.scrollY + Px(kRowPitch - kRowHeight);
  }

  // Left edge of sample i (i may be one past the view's end).
  int XOfSample(int i) const;
  // The visible sample under x, nearest at the edges.
  int SampleAt(int x) const;
  // The box under the point, if any.
  std::optional<TAnnotationRef> BoxAt(const TAnnotationModel& m, int x, int y) const;
  // The channel whose trace is under y, if any.
  std::optional<int> ChannelAt(int y) const;
  // The whole name in the label column under the point, if any.
  std::optional<std::string> LabelAt(const TAnnotationModel& m, int x, int y) const;

 private:
  TDecoderViewStyle m_style;
  int m_width;
  TSampleRange m_view;
  std::vector<int> m_channels;
  std::vector<std::pair<int, int>> m_rows;
};

// The longest text that fits a box of `width` pixels on the canvas at the
// layout's box size, or null for the mark.
const std::string* FittingText(const TAnnotation& a, int width, const ICanvas& c, double scale);
// The text, cut at a character and ended with "…" where it is wider than room.
std::string Elided(const ICanvas& c, const std::string& text, double px, int room);

struct TRulerTick {
  int x = 0;
  bool major = false;
  std::string label;  // on major ticks
};
// The ruler's ticks from left to right over a plot of `width` pixels from
// plotLeft that shows `view`, labels about 100 pixels times scale apart.
std::vector<TRulerTick> RulerTicks(const TAnalyzerState& s, TSampleRange view, int plotLeft,
                                   int width, double scale);
std::vector<TRulerTick> RulerTicks(const TAnalyzerState& s, const TDecoderViewLayout& l);
// Draws the ruler band top..top + height across the canvas: ticks, their
// labels and the unit's name at the left. Over a plot the ticks stand on the
// band's bottom edge, labels above them; under one (below) they hang from its
// top edge, labels under them.
void DrawRulerBand(const TAnalyzerState& s, const std::vector<TRulerTick>& ticks, int top,
                   int height, int plotLeft, double scale, bool below, ICanvas& c);

// Clears the canvas and draws everything, cursors and trigger mark included.
void DrawDecoderView(const TAnalyzerState& s, const TAnnotationModel& m,
                     const TDecoderViewLayout& layout, ICanvas& canvas);

// "1.234 ms"-style time of sample n from sample 0, or "" without a sample clock.
std::string SampleTimeText(const TAnalyzerState& s, long long samples);
std::string SampleTimeText(const TCapture& c, long long samples);

}  // namespace ruva::analyzer::view
