#include "platform/Led.h"

#include <QPainter>

namespace ruva::platform {

TLED::TLED(QWidget* parent) : QWidget(parent) { resize(12, 13); }

void TLED::SetColor(TLedColor c) {
  m_color = c;
  repaint();
}

void TLED::SetLit(bool on) {
  m_lit = on;
  repaint();
}

QColor TLED::FaceColor() const {
  // Dim faces keep their hue at about half brightness; lit ones are full.
  switch (m_color) {
    case TLedColor::lcRed:
      return m_lit ? QColor(255, 40, 40) : QColor(140, 0, 0);
    case TLedColor::lcGreen:
      return m_lit ? QColor(60, 255, 60) : QColor(0, 130, 0);
    case TLedColor::lcYellow:
      return m_lit ? QColor(255, 255, 60) : QColor(130, 120, 0);
  }
  return Qt::gray;
}

void TLED::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(0.5, 1.0, width() - 1.0, width() - 1.0);
  p.setPen(QPen(QColor(64, 64, 64), 1));
  p.setBrush(isEnabled() ? FaceColor() : QColor(160, 160, 160));
  p.drawEllipse(r);
  if (m_lit && isEnabled()) {  // a highlight only on a lit face
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QRectF(r.left() + 2.5, r.top() + 2.0, 3.5, 3.0));
  }
}

}  // namespace ruva::platform
