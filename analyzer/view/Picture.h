#pragma once
// Pictures of the decoder view without a display: the same drawing on a
// raster canvas (PNG) or on an SVG canvas, at scale 1, as wide as asked and
// as high as the layout needs.

#include <string>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/view/DecoderView.h"
#include "analyzer/view/RasterCanvas.h"

namespace ruva::analyzer::view {

inline constexpr int kPictureWidth = 1200;

TRasterCanvas DecoderViewPixels(const TAnalyzerState& s, const TAnnotationModel& m,
                                TDecoderViewStyle style, int width = kPictureWidth);
std::string DecoderViewPng(const TAnalyzerState& s, const TAnnotationModel& m,
                           TDecoderViewStyle style, int width = kPictureWidth);
std::string DecoderViewSvg(const TAnalyzerState& s, const TAnnotationModel& m,
                           TDecoderViewStyle style, int width = kPictureWidth);

// The annotations as CSV: "sample,time,decoder,row,text", ordered by start;
// time as SampleTimeText gives it, text the longest one.
std::string AnnotationCsv(const TAnalyzerState& s, const TAnnotationModel& m);

}  // namespace ruva::analyzer::view
