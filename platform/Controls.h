#pragma once
// Small control classes that behave like the window toolkit the programs were
// designed on:
// - a radio button checked from code acts like a click (its group unchecks,
//   its handler runs); a click on a checked button does nothing; all buttons
//   of a group may be unchecked;
// - a line edit that reports clicks and can make its letters capitals;
// - labels and panels that report clicks.

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>
#include <vector>

class QComboBox;
class QMenu;
class QValidator;

namespace ruva::platform {

class TRadioGroup;

class TRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  TRadioButton(const QString& text, QWidget* parent);
  // The click handler, run whenever the button becomes checked.
  void SetClickHandler(std::function<void()> h) { m_onClick = std::move(h); }
  // Checked from code: acts like a click. Unchecked from code: runs nothing.
  void SetChecked(bool on);

 protected:
  void nextCheckState() override;

 private:
  friend class TRadioGroup;
  void BecameChecked();
  TRadioGroup* m_group = nullptr;
  std::function<void()> m_onClick;
};

class TRadioGroup {
 public:
  void Add(TRadioButton* b);
  void UncheckOthers(TRadioButton* keep);

 private:
  std::vector<TRadioButton*> m_buttons;
};

class TEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEdit(QWidget* parent);
  // Letters become capitals, typed, pasted or set from code.
  void SetCharCaseUpper(bool on);
  // Sets the text from code, keeping the caret and the focus where they are.
  void SetTextQuiet(const QString& text);
  // True while SetTextQuiet writes: the change handler must not act.
  bool WritingFromCode() const { return m_quiet > 0; }

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  int m_quiet = 0;
};

class TClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};

// A panel with the old toolkit's two bevels: the outer one at the edge, the
// inner one just inside it, each `width` lines of highlight white (255) and
// button shadow (128): raised lit at the top left, lowered at the bottom right.
class TPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent);
  enum class TBevel { None, Raised, Lowered };
  // The panel's outer bevel and the width of each bevel.
  void SetBevel(TBevel outer, int width = 1);
  void SetInnerBevel(TBevel inner);
  TBevel Bevel() const { return m_bevel; }
  TBevel InnerBevel() const { return m_inner; }
  int BevelWidth() const { return m_width; }
 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  TBevel m_bevel = TBevel::None;
  TBevel m_inner = TBevel::None;
  int m_width = 1;
};

// A drop-down list position as the programs read it: 255 when nothing is
// selected. Setting it from code runs no handler.
std::uint8_t ItemIndex(const QComboBox& list);
void SetItemIndex(QComboBox& list, std::uint8_t position);

// A field validator that makes every letter its own capital, in place.
QValidator* NewUpperCaseValidator(QObject* parent);

// Names a new control (tests and the settings find it by its name).
template <typename W>
W* Named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

// Puts a new control at its design position and names it as designed.
template <typename W>
W* Place(W* w, int x, int y, int width, int height, const char* name) {
  w->setGeometry(x, y, width, height);
  return Named(w, name);
}

// Background and text colour of a widget. The text colour is for the enabled
// states only; disabled text is grey against the background, whatever the
// enabled colour.
void SetColors(QWidget* w, const QColor& background, const QColor& text);
void SetTextColor(QWidget* w, const QColor& text);

// Menu items with a check mark as the old desktop drew them: the mark beside
// a checked item, nothing beside the others (Qt's styles draw an empty box).
void ShowCheckMarksOnly(QMenu* menu);

}  // namespace ruva::platform
