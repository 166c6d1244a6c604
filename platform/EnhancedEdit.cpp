/*
 * Announces each key press before QLineEdit acts on it, and remembers the text the field held when
 * the focus arrived so that Esc can put it back. The two focus handlers work as a pair:
 * focusOutEvent notes why the focus left, and the next focusInEvent uses that to decide whether
 * the remembered text is renewed.
 */
#include "platform/EnhancedEdit.h"

#include <QKeyEvent>
#include <QValidator>

#include "platform/Controls.h"

namespace ruva::platform {

TEnhancedEdit::TEnhancedEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &TEnhancedEdit::changed);
  // A disabled field keeps its text readable: grey on its background.
  QPalette p = palette();
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
  setPalette(p);
  // SetColor starts from the current palette, so the grey text set above survives.
  SetColor(m_color);
}

void TEnhancedEdit::SetCharCaseUpper(bool on) {
  setValidator(on ? NewUpperCaseValidator(this) : nullptr);
}

void TEnhancedEdit::SetColor(const QColor& c) {
  m_color = c;
  QPalette p = palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    p.setColor(group, QPalette::Base, c);
  setPalette(p);
}

void TEnhancedEdit::keyPressEvent(QKeyEvent* e) {
  const QString typed = e->text();
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  const bool esc = e->key() == Qt::Key_Escape;
  if (enter)
    emit keyPressed(QChar(13));
  else if (esc)
    emit keyPressed(QChar(27));
  else if (!typed.isEmpty() && (typed[0].isPrint() || typed[0] == QChar(8)))
    emit keyPressed(typed[0]);
  // Runs after keyPressed, so a listener to the signal still reads the text as it was typed.
  if (esc && m_escRestores) setText(m_entryText);
  if (!enter && !esc) QLineEdit::keyPressEvent(e);
  e->accept();
}

void TEnhancedEdit::mousePressEvent(QMouseEvent* e) {
  QLineEdit::mousePressEvent(e);
  if (e->button() == Qt::LeftButton) emit mouseDown();
}

void TEnhancedEdit::focusInEvent(QFocusEvent* e) {
  const bool back =
      e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
  // Both ends must agree: after a switch to another window, a return by a click on another control
  // and then Tab into this field is a new entry.
  if (!(back && m_keepEntryText)) m_entryText = text();
  m_keepEntryText = false;
  QLineEdit::focusInEvent(e);
}

void TEnhancedEdit::focusOutEvent(QFocusEvent* e) {
  m_keepEntryText =
      e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
  QLineEdit::focusOutEvent(e);
}

}  // namespace ruva::platform
