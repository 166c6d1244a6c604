/*
 * Brings the window's controls and the fields of f.State into step whenever the trigger word,
 * clock, pre-trigger position or source mode changes. A mode change stores the byte, runs the mode
 * rules over a snapshot of the controls, writes back what differs, then sets buttons and labels
 * and ends by applying the clock row that the list shows. Checking a radio button can start the
 * same path again from its handler, so these steps must give the same result when they run twice.
 */
#include "analyzer/window/CaptureSettings.h"

#include <QComboBox>

#include "analyzer/Unit21.h"
#include "analyzer/acquisition/ModeRules.h"
#include "analyzer/acquisition/SettingsTables.h"

namespace ruva::analyzer {

using ruva::platform::ItemIndex;
using ruva::platform::SetItemIndex;
using ruva::platform::SetTextColor;
using ruva::platform::TRadioButton;

namespace {

// Writes the trigger field from code without its change handler parsing it.
void SetTriggerText(TForm1& f, std::string_view text) {
  // The length goes along because a string_view need not end in a null byte.
  f.Edit_Triggerword->SetTextQuiet(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

// A snapshot of the three controls as plain values, so that the rules can work on it without
// touching a widget.
TShownSettings Shown(TForm1& f) {
  return {LatinText(f.Edit_Triggerword->text()), ItemIndex(*f.ComboBox1), ItemIndex(*f.ComboBox2)};
}

// The trigger field, the clock list and the pre-trigger list as the mode has
// them (ModeRules.h); the state's fields follow inside the core.
void ApplyModeSettings(TForm1& f, TSourceMode mode) {
  // The untouched copy is what the results are compared with: a control whose value the rules left
  // alone is not written, so a nested pass that finds it in place does not disturb it.
  const TShownSettings before = Shown(f);
  TShownSettings shown = before;
  ApplyModeRules(mode, shown, f.State);
  if (shown.TriggerText != before.TriggerText) SetTriggerText(f, shown.TriggerText);
  if (shown.ClockIndex != before.ClockIndex) SetItemIndex(*f.ComboBox1, shown.ClockIndex);
  if (shown.PreTriggerIndex != before.PreTriggerIndex)
    SetItemIndex(*f.ComboBox2, shown.PreTriggerIndex);
}

// Modes 0..4 are TIMING displays.
void TimingCheck(TForm1& f) {
  // The counterpart of the RadioButton6 test in StateMode; when RadioButton5 is off nothing is
  // clicked.
  if (f.RadioButton5->isChecked()) f.RadioButton6->SetChecked(true);
}

void SetChannel0Label(TForm1& f, const char* text, const QColor& color) {
  f.Label8->setText(text);
  SetTextColor(f.Label8, color);
}

// A null keep clears all four, as the internal clock needs.
void UncheckAllBut(TForm1& f, TRadioButton* keep) {
  for (TRadioButton* b : {f.RadioButton1, f.RadioButton2, f.RadioButton3, f.RadioButton4})
    if (b != keep) b->SetChecked(false);
}

// The edge button of an external clock or trigger mode; its handler applies
// the mode once more, which then finds it checked.
void CheckEdge(TForm1& f, TRadioButton* edge) {
  // The test keeps the nested pass from setting the button a second time.
  if (!edge->isChecked()) edge->SetChecked(true);
  UncheckAllBut(f, edge);
}

// SelectTimingDisplay enables the inputs again that are disabled here.
void StateMode(TForm1& f) {
  f.Label1->setText("CH 7");
  SetTextColor(f.Label1, Qt::black);
  SetChannel0Label(f, "CH 0", Qt::black);
  if (f.RadioButton6->isChecked()) f.RadioButton5->SetChecked(true);
  // Edge buttons keep their checked state and the field its text.
  for (QWidget* w :
       std::initializer_list<QWidget*>{f.Edit_Triggerword, f.ComboBox1, f.ComboBox2, f.RadioButton1,
                                       f.RadioButton2, f.RadioButton3, f.RadioButton4})
    w->setEnabled(false);
}

}  // namespace

// Value and mask come from one encoding and must be stored together, since the field's text is
// later rebuilt from the pair.
void ParseTriggerWord(TForm1& f, const std::string& text) {
  const TTriggerEncoding enc = EncodeTriggerWord(text);
  f.State.TriggerValue = enc.value;
  f.State.TriggerMask = enc.mask;
}

void ApplyClockIndex(TForm1& f, std::uint8_t position) {
  ApplyClockRow(f.State, position);
  SetItemIndex(*f.ComboBox1, position);
}

// With no selection (255) the code becomes (8 - 255) mod 256 = 9 and the offset keeps its old
// value.
void ApplyPreTriggerIndex(TForm1& f, std::uint8_t position) {
  ApplyPreTriggerPosition(f.State, position);
  SetItemIndex(*f.ComboBox2, position);
}

void ApplySourceMode(TForm1& f, std::uint8_t byte) {
  // The raw byte is stored, not the converted mode, so a byte that matches no case below still
  // stands in the state.
  f.State.SourceMode = byte;
  const TSourceMode mode = SourceModeOf(byte);
  ApplyModeSettings(f, mode);
  switch (mode) {
    case TSourceMode::InternalClock:
      SetTextColor(f.Edit_Triggerword, Qt::black);
      // With all four edge buttons off, SelectTimingDisplay later arrives at InternalClock again.
      UncheckAllBut(f, nullptr);
      SetChannel0Label(f, "CH 0", Qt::black);
      TimingCheck(f);
      break;
    case TSourceMode::ExtClockRising:
    case TSourceMode::ExtClockFalling:
      CheckEdge(f, mode == TSourceMode::ExtClockRising ? f.RadioButton3 : f.RadioButton4);
      SetChannel0Label(f, "CLK.", Qt::white);
      TimingCheck(f);
      break;
    case TSourceMode::ExtTriggerRising:
    case TSourceMode::ExtTriggerFalling:
      CheckEdge(f, mode == TSourceMode::ExtTriggerRising ? f.RadioButton1 : f.RadioButton2);
      SetChannel0Label(f, "TRG.", Qt::white);
      TimingCheck(f);
      break;
    case TSourceMode::State:
      StateMode(f);
      break;
    default:  // test patterns; other bytes only from a foreign capture file
      break;
  }
  // Runs last because the rules or a nested pass may have moved the list; the clock fields then
  // follow what it shows. With no selection they stay as they are.
  ApplyClockIndex(f, ItemIndex(*f.ComboBox1));
}

void SelectTimingDisplay(TForm1& f) {
  TShownSettings shown = Shown(f);
  ApplyTimingDisplayRules(shown, f.State);
  SetItemIndex(*f.ComboBox2, shown.PreTriggerIndex);
  f.Edit_Triggerword->setEnabled(true);
  for (QWidget* w : std::initializer_list<QWidget*>{f.ComboBox1, f.ComboBox2, f.RadioButton1,
                                                    f.RadioButton2, f.RadioButton3, f.RadioButton4})
    w->setEnabled(true);
  // The edge button that stayed checked through STATE names the mode to return to: RadioButton4
  // alone gives ExtClockFalling, none gives InternalClock. Were several checked, the first in this
  // order would win.
  const TSourceMode mode = f.RadioButton1->isChecked()   ? TSourceMode::ExtTriggerRising
                           : f.RadioButton2->isChecked() ? TSourceMode::ExtTriggerFalling
                           : f.RadioButton3->isChecked() ? TSourceMode::ExtClockRising
                           : f.RadioButton4->isChecked() ? TSourceMode::ExtClockFalling
                                                         : TSourceMode::InternalClock;
  ApplySourceMode(f, mode);
}

}  // namespace ruva::analyzer
