#include "analyzer/window/PainterCanvas.h"

#include <QPaintEngine>

namespace ruva::analyzer::files {

namespace {
int Sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

TPainterCanvas::TPainterCanvas(QPainter& painter, int width, int height)
    : m_painter(painter), m_width(width), m_height(height) {
  const QPaintEngine* engine = painter.paintEngine();
  m_rasterOps = engine && engine->hasFeature(QPaintEngine::RasterOpModes);
  m_painter.setRenderHint(QPainter::Antialiasing, false);
}

void TPainterCanvas::SetPen(view::TRgb color, int width, view::EPenStyle style,
                            view::EPenMode mode) {
  QPen pen(QColor(color.r, color.g, color.b));
  pen.setWidth(std::max(width, 1));
  pen.setCapStyle(Qt::FlatCap);
  pen.setStyle(style == view::EPenStyle::Dash  ? Qt::DashLine
               : style == view::EPenStyle::Dot ? Qt::DotLine
                                               : Qt::SolidLine);
  m_painter.setPen(pen);
  m_penMode = QPainter::CompositionMode_SourceOver;
  if (m_rasterOps && mode == view::EPenMode::Xor)
    m_penMode = QPainter::RasterOp_SourceXorDestination;
  else if (m_rasterOps && mode == view::EPenMode::Mask)
    m_penMode = QPainter::RasterOp_SourceAndDestination;
}

void TPainterCanvas::SetBrush(view::TRgb color) { m_brush = QColor(color.r, color.g, color.b); }

void TPainterCanvas::FillRect(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  m_painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), m_brush);
}

void TPainterCanvas::MoveTo(int x, int y) { m_pos = QPoint(x, y); }

void TPainterCanvas::LineTo(int x, int y) {
  const QPoint from = m_pos;
  m_pos = QPoint(x, y);
  if (from == m_pos) return;
  QPoint to = m_pos;
  // The end point is left out: one pixel short along an axis-parallel line.
  // A wider pen is stroked as an area that already stops at the end point
  // (flat cap); shortening it too would leave a gap after every segment.
  const bool thin = m_painter.pen().width() <= 1;
  if (thin && (from.x() == to.x() || from.y() == to.y()))
    to -= QPoint(Sign(to.x() - from.x()), Sign(to.y() - from.y()));
  m_painter.setCompositionMode(m_penMode);
  if (from == to)
    m_painter.drawPoint(from);
  else
    m_painter.drawLine(from, to);
}

}  // namespace ruva::analyzer::files
