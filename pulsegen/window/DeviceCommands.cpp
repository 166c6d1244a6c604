#include "pulsegen/window/DeviceCommands.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "pulsegen/StartCommand.h"
#include "pulsegen/window/Look.h"
#include "pulsegen/window/Takt_u01.h"

namespace ruva::pulsegen {

using ruva::platform::TLedColor;

namespace {

void ShowOutcome(TForm1& f) {
  const bool done = f.State.StatusByte == ruva::link::StatusDone;
  f.LED1->SetColor(done ? TLedColor::lcGreen : TLedColor::lcYellow);
  SetCaption(f.Label3, done ? "Idle" : "NoConnect");
}

}  // namespace

void OpenLink(TForm1& f) {
  if (const auto port = f.Link().ReadLinkConfig()) f.Link().SetComPort(*port);
  // Without blocking the window: while a network port connects and
  // negotiates, the LED is lit yellow, the window answers and BREAK gives the
  // connect up. A serial port opens at once.
  if (f.Link().BeginOpen() == ruva::link::ISerialPort::EOpen::Pending) {
    f.LED1->SetColor(TLedColor::lcYellow);
    f.LED1->SetLit(true);
    SetControlEnabled(f.ButtonBREAK, true);
    while (f.Link().Connecting() && !f.Pump().Quitting()) f.Pump().WaitForEvents();
    if (f.Link().Connecting()) f.Link().CancelOpen();  // the program is ending
    f.LED1->SetLit(false);
    SetControlEnabled(f.ButtonBREAK, false);
  }
  // Given up with BREAK (or by closing): no failure, no box.
  if (f.Link().PortState() == ruva::link::TInstrumentLink::EPortState::OpenFailed)
    f.Boxes().Show(&f, "Interface not available!", "COM-Port Error",
                   ruva::platform::TBoxIcon::Error);
}

void ResetGenerator(TForm1& f) {
  f.LED1->SetColor(TLedColor::lcYellow);
  if (!f.Link().IsOpen()) return;
  f.LED1->SetLit(true);
  f.Link().ResetPulse(f.Ticks(), /*flushFirst=*/false);
  f.LED1->SetLit(false);
}

void StartOutput(TForm1& f) {
  TPulseGenState& s = f.State;
  if (!f.Link().IsOpen() || s.SettingsInvalid == 1) return;
  if (s.Running == 1) StopOutput(f);
  f.Link().Flush();
  // Cleared before sending, or a byte from an earlier exchange would end the wait at once.
  s.ByteReceived = 0;
  s.StatusByte = ruva::link::StatusBlank;
  s.ModeByte = StartModeByte(s, f.CheckBoxBURST->isChecked());
  const auto command = StartCommandBytes(s);
  // Tested again because StopOutput lets window events run, and one of them may have closed the
  // port.
  if (!f.Link().IsOpen()) return;
  for (std::uint8_t b : command) f.Link().SendByte(b);
  // On the line before the wait, so that nothing nested in it can drop it.
  f.Link().WriteOut();
  // Set before the wait, whose condition would otherwise be met straight away.
  s.Running = 1;
  SetControlEnabled(f.ButtonSTART, false);
  SetControlEnabled(f.ButtonBREAK, true);
  f.LED1->SetColor(TLedColor::lcRed);
  SetCaption(f.Label3, "Running");
  f.Ticks().Wait([&s] { return s.ByteReceived == 1 || s.Running == 0; }, /*atLeastOnce=*/true);
  s.Running = 0;
  // An entry made during the wait may have become invalid, and START then stays disabled.
  if (s.SettingsInvalid != 1) SetControlEnabled(f.ButtonSTART, true);
  SetControlEnabled(f.ButtonBREAK, false);
  ShowOutcome(f);
}

void StopOutput(TForm1& f) {
  TPulseGenState& s = f.State;
  if (f.Link().Connecting()) f.Link().CancelOpen();  // BREAK while start-up connects
  if (!f.Link().IsOpen()) return;
  f.LED1->SetColor(TLedColor::lcYellow);
  SetCaption(f.Label3, "BREAK");
  f.Link().SendByte(ruva::link::BreakByte);
  f.Link().WriteOut();
  f.Ticks().TimedWait(
      ruva::link::AnswerTicks(ruva::link::kPulseBreakTicks, f.Link().Port()),
      [&s] { return s.ByteReceived == 1; }, /*atLeastOnce=*/true);
  if (s.StatusByte == ruva::link::StatusDone) {
    ShowOutcome(f);
  } else {
    ResetGenerator(f);
    SetCaption(f.Label3, "NoConnect");
  }
  s.Running = 0;
  SetControlEnabled(f.ButtonBREAK, false);
}

void ApplyBurstSwitch(TForm1& f) {
  if (f.State.Running == 1) StopOutput(f);
  const QString count = QString::number(f.State.BurstCount);
  if (f.CheckBoxBURST->isChecked()) {
    SetControlEnabled(f.EditTN, true);
    f.EditTN->SetColor(kWindow);
    f.EditTN->setText(count);
    SetCaption(f.LabelBURST, "BURST");
  } else {
    f.EditTN->setText(count);
    // Silver comes after the text, because a text change runs ReadBurstCount, which colours the
    // field itself.
    f.EditTN->SetColor(kSilver);
    SetControlEnabled(f.EditTN, false);
    SetCaption(f.LabelBURST, "CONT.");
  }
}

}  // namespace ruva::pulsegen
