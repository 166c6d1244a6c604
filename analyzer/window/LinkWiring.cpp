/*
 * Moves the analyzer from one instrument port to another. SelectPort drops the old link before it
 * takes the new number, ConnectLink then opens it and keeps the window's events served while a
 * connect is pending, and ResetInstrument follows only when the link reports itself open.
 */
#include "analyzer/window/LinkWiring.h"

#include <QAction>
#include <QPushButton>

#include "analyzer/Unit21.h"

namespace ruva::analyzer {

using ruva::platform::TLedColor;

void SelectPort(TForm1& f, std::uint8_t n) {
  f.Link().Close();
  if (n <= 3) {
    for (std::size_t i = 0; i < std::size(f.ComItems); ++i) f.ComItems[i]->setChecked(i == n);
    f.Link().SetComPort(n);
  }
  ConnectLink(f);
  if (f.Link().IsOpen()) ResetInstrument(f);
}

void ConnectLink(TForm1& f) {
  // Any answer but Pending is final, open or failed, so there is nothing to wait for and the LED
  // and BREAK stay as they are.
  if (f.Link().BeginOpen() != ruva::link::ISerialPort::EOpen::Pending) return;
  f.LED1->SetColor(TLedColor::lcYellow);
  f.LED1->SetLit(true);
  f.ButtonBreak->setEnabled(true);
  while (f.Link().Connecting() && !f.Pump().Quitting()) f.Pump().WaitForEvents();
  if (f.Link().Connecting()) f.Link().CancelOpen();  // the program is ending
  f.LED1->SetLit(false);
  f.ButtonBreak->setEnabled(false);
}

void ResetInstrument(TForm1& f) {
  if (f.Pump().Quitting()) return;  // the program is ending: nothing more goes out
  f.Pump().ProcessPending();
  f.LED1->SetColor(TLedColor::lcYellow);
  f.LED1->SetLit(true);
  f.State.Acquiring = 0;
  f.SetCaptureNote({});  // whatever the last reply did, the instrument starts afresh
  f.ButtonBreak->setEnabled(false);
  f.ButtonStart->setEnabled(false);
  SetAutoRepeat(f, false);
  f.Link().ResetPulse(f.Ticks(), /*flushFirst=*/true);
  f.LED1->SetLit(false);
  f.LED1->SetColor(TLedColor::lcGreen);
  f.ButtonStart->setEnabled(true);
}

}  // namespace ruva::analyzer
