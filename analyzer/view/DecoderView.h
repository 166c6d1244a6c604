#pragma once
// The decoder view: traces of the chosen channels over ViewFirst..ViewLast,
// then one row of annotation boxes for every row of every decoder, drawn on
// any canvas at an integer scale (1 on a normal screen, 2 on a high-DPI one).
//
// Layout, all lengths times the scale, from the top:
//   a ruler line with the first and last visible sample (kRulerHeight)
//   one trace per channel, CH0 first (kTracePitch each, a kSwing swing)
//   one annotation row per decoder row (kRowPitch each)
// A label column of kLabelWidth at the left names traces and rows; the
// samples fill the rest of the width, sample i from XOfSample(i) up to
// XOfSample(i + 1). Cursors and the trigger mark are XOR bands as in the
// chart (cyan, green, red) over traces and rows.
//
// A box is its class colour with a darker border and shows the longest of
// its texts that fits inside; when none fits it shows a mark (a small dark
// square) if there is room for one, and a box narrower than three pixels is
// a full-height line of its colour, so that nothing drawn ever disappears.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/view/Annotations.h"
#include "analyzer/view/Canvas.h"
#include "analyzer/view/ViewMath.h"

namespace ruva::analyzer::view {

inline constexpr int kRulerHeight = 12;
inline constexpr int kTracePitch = 20;
inline constexpr int kSwing = 12;
inline constexpr int kRowPitch = 16;
inline constexpr int kRowHeight = 14;
inline constexpr int kLabelWidth = 124;
inline constexpr TRgb kViewBackground{0, 0, 0};
inline constexpr TRgb kLabelColour{200, 200, 200};
inline constexpr TRgb kTextColour{0, 0, 0};

struct TDecoderViewStyle {
  int scale = 1;
  bool allChannels = false;  // all eight traces, else the channels the decoders read
  // The traces' labels, CH0 first, or none for CH0..CH7; an empty one is
  // "CHn". Cut to the label column; read while the layout is made.
  const std::array<std::string, 8>* traceNames = nullptr;
};

class TDecoderViewLayout {
 public:
  TDecoderViewLayout(const TAnalyzerState& s, const TAnnotationModel& m, TDecoderViewStyle style,
                     int width);

  int Scale() const { return m_scale; }
  int Width() const { return m_width; }
  TSampleRange View() const { return m_view; }
  const std::vector<int>& Channels() const { return m_channels; }  // top to bottom
  // The label of channel 0..7's trace.
  std::string TraceLabel(int channel) const;
  int PlotLeft() const { return kLabelWidth * m_scale; }
  int TraceTop(int k) const { return (kRulerHeight + k * kTracePitch) * m_scale; }
  int RowCount() const { return static_cast<int>(m_rows.size()); }
  int RowTop(int k) const;  // k-th annotation row from the top
  // The k-th row's decoder and row in the model.
  std::pair<int, int> RowOf(int k) const { return m_rows[static_cast<std::size_t>(k)]; }
  // The height everything needs.
  int NaturalHeight() const { return RowTop(RowCount()) + (kRowPitch - kRowHeight) * m_scale; }

  // Left edge of sample i (i may be one past the view's end).
  int XOfSample(int i) const;
  // The visible sample under x, nearest at the edges.
  int SampleAt(int x) const;
  // The box under the point, if any.
  std::optional<TAnnotationRef> BoxAt(const TAnnotationModel& m, int x, int y) const;

 private:
  int m_scale;
  int m_width;
  TSampleRange m_view;
  std::vector<int> m_channels;
  std::vector<std::pair<int, int>> m_rows;
  std::array<std::string, 8> m_traceNames;
};

// The longest text that fits a box of `width` pixels, or null for the mark.
const std::string* FittingText(const TAnnotation& a, int width, int scale);

// Clears the canvas and draws everything, cursors and trigger mark included.
void DrawDecoderView(const TAnalyzerState& s, const TAnnotationModel& m,
                     const TDecoderViewLayout& layout, ICanvas& canvas);

// "1.234 ms"-style time of sample n from sample 0, or "" without a sample clock.
std::string SampleTimeText(const TAnalyzerState& s, long long samples);

}  // namespace ruva::analyzer::view
