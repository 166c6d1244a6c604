#include "platform/Controls.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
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
    // Letter by letter, so that each keeps its place: the whole-string upper
    // case would turn a sharp s into "SS" and shift the characters after it.
    for (QChar& c : input) c = c.toUpper();
    return Acceptable;
  }
};
}  // namespace

QValidator* NewUpperCaseValidator(QObject* parent) { return new TUpperCaseValidator(parent); }

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::SetCharCaseUpper(bool on) { setValidator(on ? NewUpperCaseValidator(this) : nullptr); }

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
  m_width = width < 1 ? 1 : width;
  setFrameShape(QFrame::NoFrame);  // the bevels are painted here, in the design's colours
  update();
}

void TPanel::SetInnerBevel(TBevel inner) {
  m_inner = inner;
  update();
}

void TPanel::paintEvent(QPaintEvent*) {
  static const QColor kHighlight(255, 255, 255), kShadow(128, 128, 128);
  QPainter p(this);
  QRect r = rect();
  p.fillRect(r, palette().color(QPalette::Window));
  // One line of a bevel: top and left in one colour, bottom and right in the
  // other; the top-right and bottom-left corners belong to the lower colour.
  auto frame = [&p, &r](const QColor& top, const QColor& bottom) {
    const int x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    p.fillRect(QRect(QPoint(x0, y0), QPoint(x1 - 1, y0)), top);
    p.fillRect(QRect(QPoint(x0, y0 + 1), QPoint(x0, y1 - 1)), top);
    p.fillRect(QRect(QPoint(x1, y0), QPoint(x1, y1)), bottom);
    p.fillRect(QRect(QPoint(x0, y1), QPoint(x1 - 1, y1)), bottom);
    r.adjust(1, 1, -1, -1);
  };
  for (TBevel b : {m_bevel, m_inner}) {
    if (b == TBevel::None) continue;
    const bool raised = b == TBevel::Raised;
    for (int i = 0; i < m_width && r.width() > 1 && r.height() > 1; ++i)
      frame(raised ? kHighlight : kShadow, raised ? kShadow : kHighlight);
  }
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

namespace {

void SetEnabledText(QPalette& p, QPalette::ColorRole role, const QColor& text) {
  p.setColor(QPalette::Active, role, text);
  p.setColor(QPalette::Inactive, role, text);
}

// Disabled text is grey, as the old desktop drew it: button shadow on a light
// face, button face on a dark one, so that it stays readable but plainly off.
void SetDisabledText(QPalette& p, const QColor& background) {
  const QColor grey = background.lightness() > 150 ? QColor(128, 128, 128) : QColor(192, 192, 192);
  for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    p.setColor(QPalette::Disabled, role, grey);
}

}  // namespace

void SetColors(QWidget* w, const QColor& background, const QColor& text) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, background);
  p.setColor(QPalette::Button, background);
  SetEnabledText(p, QPalette::WindowText, text);
  SetEnabledText(p, QPalette::ButtonText, text);
  SetDisabledText(p, background);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void SetTextColor(QWidget* w, const QColor& text) {
  QPalette p = w->palette();
  SetEnabledText(p, QPalette::WindowText, text);
  SetEnabledText(p, QPalette::ButtonText, text);
  SetEnabledText(p, QPalette::Text, text);
  w->setPalette(p);
}

namespace {

class TCheckedMarkOnlyStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuItem && item && item->checkType != QStyleOptionMenuItem::NotCheckable &&
        !item->checked) {
      // The text keeps its place: the menu still reserves the mark's column.
      QStyleOptionMenuItem unmarked(*item);
      unmarked.checkType = QStyleOptionMenuItem::NotCheckable;
      QProxyStyle::drawControl(element, &unmarked, painter, widget);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

}  // namespace

void ShowCheckMarksOnly(QMenu* menu) {
  auto* style = new TCheckedMarkOnlyStyle(QStyleFactory::create(QApplication::style()->name()));
  style->setParent(menu);
  menu->setStyle(style);
}

}  // namespace ruva::platform
