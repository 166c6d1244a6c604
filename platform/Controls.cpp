#include "platform/Controls.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QValidator>

namespace ruva::platform {

TRadioButton::TRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
  setAutoExclusive(false);  // the group is ours, so that all may be unchecked
  connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    if (on) BecameChecked();
  });
}

void TRadioButton::SetChecked(bool on) { setChecked(on); }

void TRadioButton::nextCheckState() {
  if (!isChecked()) setChecked(true);  // a click on a checked button does nothing
}

void TRadioButton::BecameChecked() {
  if (m_group) m_group->UncheckOthers(this);
  if (m_onClick) m_onClick();
}

void TRadioGroup::Add(TRadioButton* b) {
  b->m_group = this;
  m_buttons.push_back(b);
}

void TRadioGroup::UncheckOthers(TRadioButton* keep) {
  for (auto* b : m_buttons)
    if (b != keep && b->isChecked()) b->setChecked(false);
}

namespace {
class TUpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};
}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::SetCharCaseUpper(bool on) {
  setValidator(on ? new TUpperCaseValidator(this) : nullptr);
}

void TEdit::SetTextQuiet(const QString& text) {
  ++m_quiet;
  setText(text);
  --m_quiet;
}

void TEdit::mousePressEvent(QMouseEvent* e) {
  QLineEdit::mousePressEvent(e);
  if (e->button() == Qt::LeftButton) emit clicked();
}

void TClickLabel::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QLabel::mousePressEvent(e);
  e->accept();  // a label on a clickable panel must not click the panel too
  emit clicked();
}

TPanel::TPanel(QWidget* parent) : QFrame(parent) { setAutoFillBackground(true); }

void TPanel::SetBevel(TBevel outer, int width) {
  m_bevel = outer;
  setFrameShape(outer == TBevel::None ? QFrame::NoFrame : QFrame::Panel);
  setFrameShadow(outer == TBevel::Lowered ? QFrame::Sunken : QFrame::Raised);
  setLineWidth(width);
}

void TPanel::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QFrame::mousePressEvent(e);
  e->accept();
  emit clicked();
}

std::uint8_t ItemIndex(const QComboBox& list) {
  const int i = list.currentIndex();
  return i < 0 || i > 254 ? 255 : static_cast<std::uint8_t>(i);
}

void SetItemIndex(QComboBox& list, std::uint8_t position) {
  list.setCurrentIndex(position < list.count() ? position : -1);
}

void SetColors(QWidget* w, const QColor& background, const QColor& text) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, background);
  p.setColor(QPalette::Button, background);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::ButtonText, text);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void SetTextColor(QWidget* w, const QColor& text) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Text, text);
  w->setPalette(p);
}

}  // namespace ruva::platform
