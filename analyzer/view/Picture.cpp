#include "analyzer/view/Picture.h"

#include "analyzer/view/Png.h"
#include "analyzer/view/SvgCanvas.h"
#include "common/Csv.h"

namespace ruva::analyzer::view {

namespace {

// The whole view, one pixel a dot, as tall as its rows need.
template <class TCanvas>
TCanvas Drawn(const TAnalyzerState& s, const TAnnotationModel& m, TDecoderViewStyle style,
              int width) {
  style.scale = 1;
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

std::string DecoderViewPng(const TAnalyzerState& s, const TAnnotationModel& m,
                           TDecoderViewStyle style, int width) {
  const TRasterCanvas canvas = DecoderViewPixels(s, m, style, width);
  return EncodePng(canvas.Bits(), canvas.Width(), canvas.Height());
}

std::string DecoderViewSvg(const TAnalyzerState& s, const TAnnotationModel& m,
                           TDecoderViewStyle style, int width) {
  return Drawn<TSvgCanvas>(s, m, style, width).Document();
}

std::string AnnotationCsv(const TAnalyzerState& s, const TAnnotationModel& m) {
  std::string csv = "sample,time,decoder,row,text\n";
  for (const TAnnotationRef& r : AllAnnotations(m)) {
    const TAnnotation& a = Get(m, r);
    const TDecoderTrack& t = m[static_cast<std::size_t>(r.track)];
    csv += std::to_string(a.start) + "," + CsvField(SampleTimeText(s, a.start)) + "," +
           CsvField(t.name) + "," + CsvField(t.rows[static_cast<std::size_t>(r.row)].name) + "," +
           CsvField(a.texts.empty() ? std::string() : a.texts.front()) + "\n";
  }
  return csv;
}

}  // namespace ruva::analyzer::view
