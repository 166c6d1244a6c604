#include "analyzer/window/CaptureControl.h"

#include <QPushButton>

#include "analyzer/Unit21.h"
#include "analyzer/window/LinkWiring.h"
#include "analyzer/acquisition/SettingsTables.h"
#include "link/WireContract.h"

namespace ruva::analyzer {

using ruva::link::StatusDone;
using ruva::platform::TLedColor;

namespace {

// The field shows what was encoded, so that the next START does not parse it
// again: a word typed as 01 reads XXXXXX01, H and L read 1 and 0.
void NormaliseTriggerField(TForm1& f) {
  const QString current = f.Edit_Triggerword->text();
  const QString text =
      current.contains(QLatin1String("EXT."))
          ? current
          : QString::fromStdString(TriggerWordText({f.State.TriggerValue, f.State.TriggerMask}));
  f.Edit_Triggerword->SetTextQuiet(text);
  f.Edit_Triggerword->setEnabled(true);  // also in STATE mode, which had disabled it
}

void SendArmCommand(TForm1& f) {
  const TAnalyzerState& s = f.State;
  const auto frame = ruva::link::ArmFrame({.triggerValue = s.TriggerValue,
                                           .triggerMask = s.TriggerMask,
                                           .clockDivider = s.ClockDivider,
                                           .clockRange = s.ClockRange,
                                           .preTriggerCode = s.PreTriggerCode,
                                           .mode = s.SourceMode});
  for (std::uint8_t b : frame) f.Link().SendByte(b);
  // Out on the line before the wait, so that a reset nested in it (whose flush
  // empties the queues) cannot drop the command.
  f.Link().WriteOut();
}

}  // namespace

void ArmCapture(TForm1& f) {
  TAnalyzerState& s = f.State;
  NormaliseTriggerField(f);
  f.ButtonStart->setEnabled(false);
  do {
    if (f.Pump().Quitting()) break;
    if (!f.Link().IsOpen()) f.Link().Open();
    if (!f.Link().IsOpen()) {
      f.Boxes().Show(&f, "Please select another interface!", "ERROR: Cannot open CommPort",
                     ruva::platform::TBoxIcon::Stop);
      SetAutoRepeat(f, false);
    } else {
      s.ReceiveIndex = -1;
      s.StatusByte = ruva::link::StatusBlank;
      s.BufferFull = 0;
      SendArmCommand(f);
      s.Acquiring = 1;
      WaitForCapture(f);
    }
  } while (s.AutoRepeat == 1 && !f.Pump().Quitting());
  f.ButtonStart->setEnabled(true);
}

void WaitForCapture(TForm1& f) {
  TAnalyzerState& s = f.State;
  f.LED1->SetColor(TLedColor::lcRed);
  f.ButtonBreak->setEnabled(true);
  // Blocks until the next event (a receive chunk, a click, a tick) and tests
  // again after it; nothing spins while the instrument waits for its trigger.
  while (s.Acquiring == 1 && s.BufferFull == 0 && !f.Pump().Quitting()) {
    f.Pump().WaitForEvents();
    if (f.ButtonBreak->isEnabled() && s.StatusByte == StatusDone) {
      f.ButtonBreak->setEnabled(false);
      f.LED1->SetColor(TLedColor::lcYellow);
    }
  }
  if (f.Pump().Quitting()) {
    s.Acquiring = 0;
    return;
  }
  if (s.StatusByte == StatusDone) {
    if (s.ScreenLock == 0) {
      s.ViewFirst = 0;
      s.ViewLast = kSampleCount - 1;
    }
    f.RedrawView(s.ViewFirst, s.ViewLast);
  }
  s.Acquiring = 0;
  f.LED1->SetColor(TLedColor::lcGreen);
}

void BreakCapture(TForm1& f) {
  TAnalyzerState& s = f.State;
  SetAutoRepeat(f, false);
  f.Link().SendByte(ruva::link::BreakByte);
  f.Link().WriteOut();
  f.LED1->SetColor(TLedColor::lcYellow);
  f.ButtonBreak->setEnabled(false);
  f.Ticks().TimedWait(ruva::link::kCaptureBreakTicks, [&s] { return s.StatusByte == StatusDone; });
  if (f.Pump().Quitting()) return;
  if (s.StatusByte != StatusDone) {
    s.Acquiring = 0;
    ResetInstrument(f);
  }
}

void CaptureTestPattern(TForm1& f, std::uint8_t mode) {
  f.State.SourceMode = mode;
  ArmCapture(f);
  f.State.SourceMode = 0;
}

}  // namespace ruva::analyzer
