#pragma once
// TSvgCanvas: an ICanvas that writes an SVG document. Fills become rects,
// lines become lines on the pixel centres, text stays text: labels in the
// view's proportional font, named by family; dot-font text in a monospace
// font stretched to the width the dot font takes, so the layout holds. XOR and
// mask pens draw as copy: SVG has no raster operations, and on the view's
// black ground a XOR band looks like its pen colour anyway.

#include <string>

#include "analyzer/view/Canvas.h"

namespace ruva::analyzer::view {

class TSvgCanvas : public ICanvas {
 public:
  TSvgCanvas(int width, int height);

  // The whole document, closed.
  std::string Document() const;

  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  void SetPen(TRgb color, int width, EPenStyle style, EPenMode mode) override;
  void SetBrush(TRgb color) override;
  void FillRect(int left, int top, int right, int bottom) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void DrawText(int x, int y, std::string_view text, TRgb color, int scale) override;
  // A text element in kTextFamily (sans-serif where it is missing).
  void DrawLabel(int x, int baseline, std::string_view text, TRgb color, double px) override;
  int LabelWidth(std::string_view text, double px) const override;

 private:
  int m_width;
  int m_height;
  std::string m_body;
  TRgb m_pen{0, 0, 0};
  int m_penWidth = 1;
  EPenStyle m_penStyle = EPenStyle::Solid;
  TRgb m_brush{0, 0, 0};
  int m_x = 0;
  int m_y = 0;
};

// Text with &, <, >, " and ' as entities, control bytes as "?"; bytes above
// 126 too, unless utf8, which keeps well-formed UTF-8 sequences.
std::string XmlEscaped(std::string_view text, bool utf8 = false);

}  // namespace ruva::analyzer::view
