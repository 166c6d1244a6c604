#pragma once
// TPainterCanvas: the canvas interface carried out by a QPainter, for paper
// and PDF files. Any pen width is honoured (the printed trace is 3 wide);
// lines leave out their end point as on screen, exactly so for horizontal and
// vertical ones. XOR and mask modes need a device with raster operations;
// elsewhere (PDF, most printers) they draw as copy, which for a black pen on
// white paper looks the same as mask.

#include <QPainter>

#include "analyzer/view/Canvas.h"

namespace ruva::analyzer::files {

class TPainterCanvas : public view::ICanvas {
 public:
  // The painter must be active and outlive the canvas.
  TPainterCanvas(QPainter& painter, int width, int height);

  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  void SetPen(view::TRgb color, int width, view::EPenStyle style, view::EPenMode mode) override;
  void SetBrush(view::TRgb color) override;
  void FillRect(int left, int top, int right, int bottom) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;

 private:
  QPainter& m_painter;
  int m_width;
  int m_height;
  bool m_rasterOps;
  QPainter::CompositionMode m_penMode = QPainter::CompositionMode_SourceOver;
  QColor m_brush = Qt::white;
  QPoint m_pos;
};

}  // namespace ruva::analyzer::files
