#pragma once
// TLED: a 12 x 13 indicator with a colour and a lit (bright) or unlit (dim)
// state. Setting either repaints at once. The four states the programs use
// (green dim, yellow bright, red dim, yellow dim) must be told apart at a
// glance, bright yellow from dim yellow above all.

#include <QColor>
#include <QWidget>

namespace ruva::platform {

enum class TLedColor { lcRed, lcGreen, lcYellow };

class TLED : public QWidget {
  Q_OBJECT
 public:
  explicit TLED(QWidget* parent = nullptr);

  TLedColor Color() const { return m_color; }
  void SetColor(TLedColor c);
  bool Lit() const { return m_lit; }
  void SetLit(bool on);

  // The face colour that is painted for the current state.
  QColor FaceColor() const;

  QSize sizeHint() const override { return {12, 13}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TLedColor m_color = TLedColor::lcGreen;
  bool m_lit = false;
};

}  // namespace ruva::platform
