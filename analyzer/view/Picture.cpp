/*
 * Draws the decoder view or the channel chart onto an off-screen canvas, and writes annotations as
 * CSV text. The raster and SVG forms share one template, so layout and drawing calls are the same
 * and only the canvas type differs; the PNG form encodes the pixels of the raster form. The CSV
 * times come from the same integer conversion that SecondsText offers on its own.
 */
#include "analyzer/view/Picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "analyzer/view/Diagram.h"
#include "analyzer/view/Png.h"
#include "analyzer/view/SvgCanvas.h"
#include "common/Csv.h"

namespace ruva::analyzer::view {

namespace {

// The whole view, one pixel a dot, as tall as its rows need.
template <class TCanvas>
TCanvas Drawn(const TAnalyzerState& s, const TAnnotationModel& m, TDecoderViewStyle style,
              int width) {
  // style is this function's own copy, so resetting the scroll and setting labelWidth below leave
  // the caller's style as it was.
  style.scrollY = 0;
  // A picture has no pointer to read a cut name with: the column takes the
  // longest one whole, up to a third of the width.
  const TCanvas measure(1, 1);
  int widest = 0;
  for (const std::string& label : TDecoderViewLayout(s, m, style, width).Labels(m))
    widest = std::max(widest, measure.LabelWidth(label, kLabelPx * style.scale));
  // widest is measured at the scaled font size while labelWidth is kept unscaled, hence the
  // division: 150 pixels at scale 2 give 75 + 12 = 87 before the clamp.
  style.labelWidth =
      std::clamp(static_cast<int>(widest / style.scale) + 12, kLabelWidth, width / 3);
  // The layout is built again because the first one, used only for its label texts, still had the
  // old column width.
  const TDecoderViewLayout layout(s, m, style, width);
  TCanvas canvas(width, layout.NaturalHeight());
  DrawDecoderView(s, m, layout, canvas);
  return canvas;
}

}  // namespace

TRasterCanvas DecoderViewPixels(const TAnalyzerState& s, const TAnnotationModel& m,
                                TDecoderViewStyle style, int width) {
  return Drawn<TRasterCanvas>(s, m, style, width);
}

TResult<std::string> DecoderViewPng(const TAnalyzerState& s, const TAnnotationModel& m,
                                    TDecoderViewStyle style, int width) {
  // The canvas needs a name here: EncodePng reads through the pointer from Bits(), so the pixels
  // must outlive that call.
  const TRasterCanvas canvas = DecoderViewPixels(s, m, style, width);
  return EncodePng(canvas.Bits(), canvas.Width(), canvas.Height());
}

std::string DecoderViewSvg(const TAnalyzerState& s, const TAnnotationModel& m,
                           TDecoderViewStyle style, int width) {
  return Drawn<TSvgCanvas>(s, m, style, width).Document();
}

TRasterCanvas ChartPicture(const TAnalyzerState& s, const TRasterCanvas& chart,
                           const std::vector<std::string>& labels) {
  const double px = kLabelPx;
  const TRasterCanvas measure(1, 1);
  const auto label = [&](int ch) {
    return ch < static_cast<int>(labels.size()) ? labels[static_cast<std::size_t>(ch)]
                                                : "CH " + std::to_string(ch);
  };
  int column = measure.LabelWidth("CH 0", px);
  for (int ch = 0; ch < 8; ++ch) column = std::max(column, measure.LabelWidth(label(ch), px));
  // Four pixels of margin on each side: with a widest label of 40 the column is 48, that label
  // runs from x = 4 to 44, and one 30 wide starts at 14.
  column += 8;
  TRasterCanvas c(column + chart.Width(), chart.Height() + kRulerHeight);
  c.SetBrush(kChartLabelFace);
  c.FillRect(0, 0, column, chart.Height());
  c.CopyFrom(chart, column, 0);
  for (int ch = 0; ch < 8; ++ch) {
    // Beside its trace, between the low and the high level.
    const int mid = (ChannelLowY(ch) + ChannelHighY(ch)) / 2;
    const std::string text = label(ch);
    c.DrawLabel(column - 4 - c.LabelWidth(text, px), mid + 4, text, kChartLabelText, px);
  }
  const auto ticks = RulerTicks(s, SafeView(s), column, chart.Width(), 1);
  DrawRulerBand(s, ticks, chart.Height(), kRulerHeight, column, 1, true, c);
  return c;
}

std::string SecondsText(const TAnalyzerState& s, long long samples) {
  if (!HasSampleTime(ModeOf(s)) || s.SampleTime <= 0) return {};
  // Whole microseconds in integers keep the decimal exact: 250 samples of 20 us are 5000 us,
  // printed as "0.005000". The sign is printed apart because the seconds part of a time such as
  // -0.5 s is 0 and would lose it.
  const long long us = samples * s.SampleTime;
  char text[40];
  std::snprintf(text, sizeof text, "%s%lld.%06lld", us < 0 ? "-" : "", std::llabs(us) / 1000000,
                std::llabs(us) % 1000000);
  return text;
}

std::string AnnotationCsv(const TAnalyzerState& s, const TAnnotationModel& m) {
  const std::vector<TAnnotationRef> all = AllAnnotations(m);
  return AnnotationCsv(s, m, all);
}

std::string AnnotationCsv(const TAnalyzerState& s, const TAnnotationModel& m,
                          std::span<const TAnnotationRef> refs) {
  std::string csv = "start sample,end sample,start s,end s,decoder,row,text\n";
  for (const TAnnotationRef& r : refs) {
    // Each ref must point into this same m, as its track and row are used as indexes without a
    // check. An empty refs leaves just the header line.
    const TAnnotation& a = Get(m, r);
    const TDecoderTrack& t = m[static_cast<std::size_t>(r.track)];
    // end is the last sample inside the annotation, so its end time is taken at end + 1: samples
    // 10..19 at 1 us end at 0.000020.
    csv += std::to_string(a.start) + "," + std::to_string(a.end) + "," + SecondsText(s, a.start) +
           "," + SecondsText(s, a.end + 1) + "," + CsvField(t.name) + "," +
           CsvField(t.rows[static_cast<std::size_t>(r.row)].name) + "," +
           CsvField(a.texts.empty() ? std::string() : a.texts.front()) + "\n";
  }
  return csv;
}

}  // namespace ruva::analyzer::view
