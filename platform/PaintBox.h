#pragma once
// TPaintBox: a box that shows a picture drawn elsewhere (into its image) and
// reports the mouse. Repainting it never hides widgets that lie over it.

#include <QImage>
#include <QWidget>
#include <cstdint>

namespace ruva::platform {

class TPaintBox : public QWidget {
  Q_OBJECT
 public:
  explicit TPaintBox(QWidget* parent);
  QImage& Image() { return m_image; }
  // Shows width x height pixels of 0xFFRRGGBB owned by the caller, without
  // copying them; the buffer must outlive the box or the next call.
  void ShowPixels(const std::uint32_t* bits, int width, int height);

 signals:
  void mousePressed(Qt::MouseButton button, int x, int y);
  void mouseMoved(Qt::MouseButtons buttons, int x, int y);
  void mouseReleased(Qt::MouseButton button, int x, int y);
  // The wheel in Qt's eighths of a degree (120 = one notch); x of the pointer.
  void wheeled(QPoint angleDelta, Qt::KeyboardModifiers modifiers, int x);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  QImage m_image;
};

}  // namespace ruva::platform
