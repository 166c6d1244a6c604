#pragma once
// TEnhancedEdit: a one-line field for numbers as the pulse generator uses it.
// - changed() after every change of the text: typed, pasted or set from code
//   (setText with the same text is no change);
// - keyPressed(key) with each typed character (Enter 13, Esc 27, Backspace 8)
//   before the field acts on it;
// - mouseDown() after a press of the left button has moved the focus in;
// - letters typed or pasted can become capitals;
// - Enter is swallowed and the focus stays; with SetEscRestores, Esc puts back
//   the text the field had when it received the focus (from another control:
//   a switch to another window or a popup and back is no new entry).
// The field takes every key it is sent: none goes on to the window.

#include <QColor>
#include <QLineEdit>

namespace ruva::platform {

class TEnhancedEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEnhancedEdit(QWidget* parent = nullptr);

  void SetCharCaseUpper(bool on);
  void SetEscRestores(bool on) { m_escRestores = on; }

  // The background, enabled or not.
  void SetColor(const QColor& c);
  QColor Color() const { return m_color; }

 signals:
  void changed();
  void keyPressed(QChar key);
  void mouseDown();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  QColor m_color{Qt::white};
  QString m_entryText;
  bool m_keepEntryText = false;  // the focus left only for another window or a popup
  bool m_escRestores = false;
};

}  // namespace ruva::platform
