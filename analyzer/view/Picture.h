#pragma once
// Pictures of the decoder view without a display: the same drawing on a
// raster canvas (PNG) or on an SVG canvas, at the style's scale (1 unless
// asked), as wide as asked and as high as the layout needs, never scrolled.

#include <span>
#include <string>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/view/DecoderView.h"
#include "analyzer/view/RasterCanvas.h"
#include "common/Result.h"

namespace ruva::analyzer::view {

inline constexpr int kPictureWidth = 1200;

TRasterCanvas DecoderViewPixels(const TAnalyzerState& s, const TAnnotationModel& m,
                                TDecoderViewStyle style, int width = kPictureWidth);
TResult<std::string> DecoderViewPng(const TAnalyzerState& s, const TAnnotationModel& m,
                                    TDecoderViewStyle style, int width = kPictureWidth);
std::string DecoderViewSvg(const TAnalyzerState& s, const TAnnotationModel& m,
                           TDecoderViewStyle style, int width = kPictureWidth);

// The main window's chart (its own pixels, traces at ChannelLowY) for File >
// "Export Picture...": a column at its left with each channel's label as the
// window shows it (right-aligned, in the window's label colours, as wide as
// the longest), and the time ruler under it. labels by channel.
TRasterCanvas ChartPicture(const TAnalyzerState& s, const TRasterCanvas& chart,
                           const std::vector<std::string>& labels);
inline constexpr TRgb kChartLabelFace{192, 192, 192};
inline constexpr TRgb kChartLabelText{64, 0, 64};

// The annotations as CSV, one line each in the order given (every one by
// start when none are given):
//   start sample,end sample,start s,end s,decoder,row,text
// times as plain numbers of seconds from sample 0 (empty without a sample
// clock; the end is where the last sample ends), text the longest one.
std::string AnnotationCsv(const TAnalyzerState& s, const TAnnotationModel& m);
std::string AnnotationCsv(const TAnalyzerState& s, const TAnnotationModel& m,
                          std::span<const TAnnotationRef> refs);
// The time of sample n in seconds as an exact decimal ("0.001234"), or "".
std::string SecondsText(const TAnalyzerState& s, long long samples);

}  // namespace ruva::analyzer::view
