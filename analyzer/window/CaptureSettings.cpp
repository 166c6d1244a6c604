#include "analyzer/window/CaptureSettings.h"

#include <QComboBox>

#include "analyzer/Unit21.h"
#include "analyzer/acquisition/SettingsTables.h"

namespace ruva::analyzer {

using ruva::platform::ItemIndex;
using ruva::platform::SetItemIndex;
using ruva::platform::SetTextColor;
using ruva::platform::TRadioButton;

namespace {

// Writes the trigger field from code without its change handler parsing it.
void SetTriggerText(TForm1& f, std::string_view text) {
  f.Edit_Triggerword->SetTextQuiet(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

// Leaving an external-trigger mode: the field goes back to all don't care.
void ExtReset(TForm1& f) {
  if (f.Edit_Triggerword->text() == QLatin1String(kExtTriggerText.data())) {
    SetTriggerText(f, kAllDontCare);
    ParseTriggerWord(f, std::string(kAllDontCare));
  }
}

// Modes 0..4 are TIMING displays.
void TimingCheck(TForm1& f) {
  if (f.RadioButton5->isChecked()) f.RadioButton6->SetChecked(true);
}

// Modes with the internal clock never show " EXT. " in the list.
void InternalClockKept(TForm1& f) {
  if (ItemIndex(*f.ComboBox1) == kExtClockIndex)
    SetItemIndex(*f.ComboBox1, kDefaultInternalClockIndex);
}

void SetChannel0Label(TForm1& f, const char* text, const QColor& color) {
  f.Label8->setText(text);
  SetTextColor(f.Label8, color);
}

void UncheckAllBut(TForm1& f, TRadioButton* keep) {
  for (TRadioButton* b : {f.RadioButton1, f.RadioButton2, f.RadioButton3, f.RadioButton4})
    if (b != keep) b->SetChecked(false);
}

void ExtClockMode(TForm1& f, TRadioButton* edge) {
  ExtReset(f);
  if (!edge->isChecked()) edge->SetChecked(true);  // its handler applies the mode once more
  UncheckAllBut(f, edge);
  f.State.TimeUnit = "Sp";
  ApplyClockIndex(f, kExtClockIndex);
  SetChannel0Label(f, "CLK.", Qt::white);
  TimingCheck(f);
}

void ExtTriggerMode(TForm1& f, TRadioButton* edge) {
  SetTriggerText(f, kExtTriggerText);  // the encoding keeps its values
  if (!edge->isChecked()) edge->SetChecked(true);
  UncheckAllBut(f, edge);
  InternalClockKept(f);
  SetChannel0Label(f, "TRG.", Qt::white);
  TimingCheck(f);
}

void StateMode(TForm1& f) {
  f.State.TimeUnit = "";
  ApplyClockIndex(f, kExtClockIndex);
  f.Label1->setText("CH 7");
  SetTextColor(f.Label1, Qt::black);
  SetChannel0Label(f, "CH 0", Qt::black);
  if (f.RadioButton6->isChecked()) f.RadioButton5->SetChecked(true);
  ApplyPreTriggerIndex(f, 0);
  // Edge buttons keep their checked state and the field its text.
  for (QWidget* w :
       std::initializer_list<QWidget*>{f.Edit_Triggerword, f.ComboBox1, f.ComboBox2, f.RadioButton1,
                                       f.RadioButton2, f.RadioButton3, f.RadioButton4})
    w->setEnabled(false);
}

}  // namespace

void ParseTriggerWord(TForm1& f, const std::string& text) {
  const TTriggerEncoding enc = EncodeTriggerWord(text);
  f.State.TriggerValue = enc.value;
  f.State.TriggerMask = enc.mask;
}

void ApplyClockIndex(TForm1& f, std::uint8_t position) {
  ApplyClockRow(f.State, position);
  SetItemIndex(*f.ComboBox1, position);
}

void ApplyPreTriggerIndex(TForm1& f, std::uint8_t position) {
  ApplyPreTriggerPosition(f.State, position);
  SetItemIndex(*f.ComboBox2, position);
}

void ApplySourceMode(TForm1& f, std::uint8_t mode) {
  f.State.SourceMode = mode;
  switch (mode) {
    case 0:
      ExtReset(f);
      SetTextColor(f.Edit_Triggerword, Qt::black);
      UncheckAllBut(f, nullptr);
      InternalClockKept(f);
      SetChannel0Label(f, "CH 0", Qt::black);
      TimingCheck(f);
      break;
    case 1:
      ExtClockMode(f, f.RadioButton3);
      break;
    case 2:
      ExtClockMode(f, f.RadioButton4);
      break;
    case 3:
      ExtTriggerMode(f, f.RadioButton1);
      break;
    case 4:
      ExtTriggerMode(f, f.RadioButton2);
      break;
    case 5:
      StateMode(f);
      break;
    default:  // only a capture file brings other modes
      break;
  }
  ApplyClockIndex(f, ItemIndex(*f.ComboBox1));
}

void SelectTimingDisplay(TForm1& f) {
  ApplyPreTriggerIndex(f, 1);
  f.Edit_Triggerword->setEnabled(true);
  ParseTriggerWord(f, std::string(kAllDontCare));
  for (QWidget* w : std::initializer_list<QWidget*>{f.ComboBox1, f.ComboBox2, f.RadioButton1,
                                                    f.RadioButton2, f.RadioButton3, f.RadioButton4})
    w->setEnabled(true);
  const std::uint8_t mode = f.RadioButton1->isChecked()   ? 3
                            : f.RadioButton2->isChecked() ? 4
                            : f.RadioButton3->isChecked() ? 1
                            : f.RadioButton4->isChecked() ? 2
                                                          : 0;
  ApplySourceMode(f, mode);
}

}  // namespace ruva::analyzer
