/*
 * Paints an image unscaled from the top left corner and passes mouse events on as signals in
 * widget coordinates. The image is either the box's own, made anew on a change of size, or a view
 * of the caller's pixels from ShowPixels.
 */
#include "platform/PaintBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace ruva::platform {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TPaintBox::resizeEvent(QResizeEvent*) {
  // A new size discards the picture, which must then be drawn or shown again.
  if (m_image.size() != size()) {
    m_image = QImage(size(), QImage::Format_RGB32);
    m_image.fill(palette().color(QPalette::Window));
  }
}

void TPaintBox::ShowPixels(const std::uint32_t* bits, int width, int height) {
  // Given const data, QImage copies before any write, so drawing into Image() leaves the caller's
  // buffer unchanged.
  m_image = QImage(reinterpret_cast<const uchar*>(bits), width, height,
                   static_cast<qsizetype>(width) * 4, QImage::Format_RGB32);
  update();
}

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, m_image);
}

void TPaintBox::mousePressEvent(QMouseEvent* e) {
  emit mousePressed(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* e) {
  emit mouseMoved(e->buttons(), e->position().toPoint().x(), e->position().toPoint().y());
}

void TPaintBox::wheelEvent(QWheelEvent* e) {
  // Accepted, so the wheel doesn't also scroll a parent.
  e->accept();
  emit wheeled(e->angleDelta(), e->modifiers(), e->position().toPoint().x());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* e) {
  emit mouseReleased(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
}

}  // namespace ruva::platform
