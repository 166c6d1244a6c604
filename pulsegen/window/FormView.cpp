/*
 * Lets the timing model work on the real window through IPulseView, without knowing any widgets.
 * Each call goes straight to a control of the form, so the adapter holds no values of its own.
 * Colours and captions are translated in both directions, because the model reads them back to
 * find refused entries, units and the checked lock.
 */
#include "pulsegen/window/FormView.h"

#include <QLabel>
#include <QPushButton>

#include "pulsegen/window/Look.h"
#include "pulsegen/window/Takt_u01.h"

namespace ruva::pulsegen {

namespace {

class TFormView : public IPulseView {
 public:
  // Holds the form by reference, so the form has to outlive this view.
  explicit TFormView(TForm1& f) : m_f(f) {}

  std::string Text(EValueField f) const override { return m_f.Field(f)->text().toStdString(); }
  void WriteText(EValueField f, const std::string& text) override {
    m_f.Field(f)->setText(QString::fromStdString(text));
  }
  // Reverses FieldColor by comparison, which works because the four field colours differ. A colour
  // outside the set counts as Window.
  EFieldColor Color(EValueField f) const override {
    const QColor c = m_f.Field(f)->Color();
    for (EFieldColor e : {EFieldColor::Silver, EFieldColor::Red, EFieldColor::Yellow})
      if (c == FieldColor(e)) return e;
    return EFieldColor::Window;
  }
  void SetColor(EValueField f, EFieldColor c) override { m_f.Field(f)->SetColor(FieldColor(c)); }
  bool Enabled(EValueField f) const override { return m_f.Field(f)->isEnabled(); }
  // Goes through SetControlEnabled, so a field that gets locked gives up the focus instead of
  // passing it on.
  void SetEnabled(EValueField f, bool on) override { SetControlEnabled(m_f.Field(f), on); }
  std::string Caption(ECaption c) const override {
    switch (c) {
      case ECaption::PanelTIunits:
        return m_f.PanelTIunits->Caption().toStdString();
      case ECaption::PanelTPunits:
        return m_f.PanelTPunits->Caption().toStdString();
      default:
        return Label(c)->text().toStdString();
    }
  }
  void SetCaption(ECaption c, const std::string& text) override {
    const QString t = QString::fromStdString(text);
    switch (c) {
      case ECaption::PanelTIunits:
        return m_f.PanelTIunits->SetCaption(t);
      case ECaption::PanelTPunits:
        return m_f.PanelTPunits->SetCaption(t);
      default:
        // The full qualification is needed: inside the class, the plain name finds the member
        // function and hides the free one.
        return ruva::pulsegen::SetCaption(Label(c), t);
    }
  }
  bool StartEnabled() const override { return m_f.ButtonSTART->isEnabled(); }
  void SetStartEnabled(bool on) override { SetControlEnabled(m_f.ButtonSTART, on); }
  ELock CheckedLock() const override {
    if (m_f.RadioButtonLockTI->isChecked()) return ELock::TI;
    if (m_f.RadioButtonLockTP->isChecked()) return ELock::TP;
    if (m_f.RadioButtonLockPW->isChecked()) return ELock::PW;
    if (m_f.RadioButtonLockPER->isChecked()) return ELock::PER;
    return ELock::None;
  }

 private:
  // Both callers handle the two panel captions before they come here, so the default stands for
  // Label1.
  QLabel* Label(ECaption c) const {
    switch (c) {
      case ECaption::LabelPERunits:
        return m_f.LabelPERunits;
      case ECaption::LabelFRQunits:
        return m_f.LabelFRQunits;
      default:
        return m_f.Label1;
    }
  }
  TForm1& m_f;
};

}  // namespace

std::unique_ptr<IPulseView> MakeFormView(TForm1& form) { return std::make_unique<TFormView>(form); }

QColor FieldColor(EFieldColor c) {
  switch (c) {
    case EFieldColor::Silver:
      return kSilver;
    case EFieldColor::Red:
      return kRed;
    case EFieldColor::Yellow:
      return kYellow;
    case EFieldColor::Window:
      break;
  }
  return kWindow;
}

}  // namespace ruva::pulsegen
