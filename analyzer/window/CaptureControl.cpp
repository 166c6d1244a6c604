#include "analyzer/window/CaptureControl.h"

#include <QPushButton>

#include "analyzer/Unit21.h"
#include "analyzer/acquisition/CaptureSession.h"
#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/window/HistoryKeeper.h"
#include "analyzer/window/LinkWiring.h"
#include "link/Rfc2217.h"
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

// A reason from the link as a sentence of a box.
QString Sentence(const std::string& reason) {
  QString text = QString::fromStdString(reason);
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text + '.';
}

// A network port says why it could not open (refused, no answer, no such
// name); a serial port keeps the designed box alone, unless RUVA.PORTS was
// passed over, which only the box would tell.
QString OpenRefusalText(TForm1& f) {
  QString text = QStringLiteral("Please select another interface!");
  if (ruva::link::IsNetPortName(f.Link().Device()) && !f.Link().OpenFailure().empty())
    text += "\n\n" + Sentence(f.Link().OpenFailure());
  if (!f.Link().PortMapProblem().empty()) text += "\n\n" + Sentence(f.Link().PortMapProblem());
  return text;
}

// The connection to a network instrument went away during the wait: said in
// the window, since nothing else would show it (a serial device that goes
// says so in the LED's hint).
void ReportLoss(TForm1& f) {
  const std::string& reason = f.Link().LossReason();
  if (reason.empty()) return;
  f.Boxes().Show(&f, Sentence(reason) + QStringLiteral("\n\nSTART connects again."),
                 QStringLiteral("Connection lost"), ruva::platform::TBoxIcon::Error);
}

}  // namespace

void ArmCapture(TForm1& f) {
  TAnalyzerState& s = f.State;
  NormaliseTriggerField(f);
  f.ButtonStart->setEnabled(false);
  f.History().RunBegins();
  auto source = history::ECaptureSource::Start;
  do {
    if (f.Pump().Quitting()) break;
    if (!f.Link().IsOpen()) ConnectLink(f);
    if (!f.Link().IsOpen()) {
      // Given up with BREAK: no box.
      if (f.Link().PortState() != ruva::link::TInstrumentLink::EPortState::NotOpened)
        f.Boxes().Show(&f, OpenRefusalText(f), "ERROR: Cannot open CommPort",
                       ruva::platform::TBoxIcon::Stop);
      SetAutoRepeat(f, false);
    } else {
      f.SetCaptureNote({});
      f.Session().Arm(s.SourceMode);
      WaitForCapture(f);
      if (!f.Link().IsOpen() && !f.Pump().Quitting()) {
        // Gone during the wait: no second try behind the user's back.
        SetAutoRepeat(f, false);
        ReportLoss(f);
        break;
      }
      // Every capture that came whole is kept; with AUTO-REPT on, its
      // condition may switch AUTO-REPT off here.
      if (s.BufferFull == 1 && s.StatusByte == StatusDone && !f.Pump().Quitting()) {
        f.History().Keep(source);
        source = history::ECaptureSource::AutoRepeat;
      }
    }
  } while (s.AutoRepeat == 1 && !f.Pump().Quitting());
  f.ButtonStart->setEnabled(true);
}

void WaitForCapture(TForm1& f) {
  TAnalyzerState& s = f.State;
  f.LED1->SetColor(TLedColor::lcRed);
  f.ButtonBreak->setEnabled(true);
  const ECaptureEnd end = f.Session().Wait();
  if (end == ECaptureEnd::Quitting) {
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
  if (!f.Link().IsOpen() && !f.Link().LossReason().empty()) {
    // The network instrument went away during the wait: not green, and
    // nothing to break. (A serial device that goes leaves the LED as after
    // any capture; its hint says it went.)
    f.LED1->SetColor(TLedColor::lcRed);
    f.ButtonBreak->setEnabled(false);
    return;
  }
  f.LED1->SetColor(TLedColor::lcGreen);
  // Neither moved nor drawn, BREAK still enabled: the hint says why.
  if (end == ECaptureEnd::NotDone) f.SetCaptureNote(f.Session().ReplyNote());
}

void CaptureWaitPass(TForm1& f) {
  if (f.ButtonBreak->isEnabled() && f.State.StatusByte == StatusDone) {
    f.ButtonBreak->setEnabled(false);
    f.LED1->SetColor(TLedColor::lcYellow);
  }
}

void BreakCapture(TForm1& f) {
  SetAutoRepeat(f, false);
  if (f.Link().Connecting()) {
    f.Link().CancelOpen();
    return;
  }
  f.Session().Break();
}

void BreakSent(TForm1& f) {
  f.LED1->SetColor(TLedColor::lcYellow);
  f.ButtonBreak->setEnabled(false);
}

void CaptureTestPattern(TForm1& f, std::uint8_t mode) {
  f.State.SourceMode = mode;
  ArmCapture(f);
  f.State.SourceMode = 0;
}

}  // namespace ruva::analyzer
