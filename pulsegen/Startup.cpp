/*
 * Brings the window from its first activation to a usable default pulse. The link is opened before
 * ResetGenerator, which sends no pulse on a closed port, and the state gets its values before
 * SetTi, SetTp and RefreshAll compute counts and fields from them.
 */
#include "pulsegen/Startup.h"

#include "pulsegen/DeviceCommands.h"
#include "pulsegen/Entry.h"
#include "pulsegen/Look.h"
#include "pulsegen/Takt_u01.h"
#include "pulsegen/TimingModel.h"

namespace ruva::pulsegen {

void RunStartup(TForm1& f) {
  TPulseGenState& s = f.State;
  f.setWindowTitle(kPulseGenCaption);
  OpenLink(f);
  s.Running = 0;
  s.TimerRange = 1;
  s.Ti = 500;
  s.Tp = 500;
  s.Pw = 50;
  s.Per = 1000;
  s.Frq = 1000;
  s.BurstCount = 100;
  s.PrevCountTi = 1;
  s.PrevCountTp = 1;
  s.CountTi = 1;
  s.CountTp = 1;
  s.DisplayMode = 0;
  for (EValueField field : kValueFields) ChangeGuard(s, field) = 1;
  ResetGenerator(f);
  // Replaces the plain 500 set above with a time that also has its candidate counts.
  SetTi(s, 500);
  SetTp(s, f.View(), 500);
  RefreshAll(f);
  f.EditTN->SetColor(kSilver);
  SetControlEnabled(f.EditTN, false);
  f.EditPW->SetColor(kSilver);
  SetControlEnabled(f.EditPW, false);
  f.RadioButtonLockPW->SetChecked(true);  // its click handler applies the locks
  UpdateLedDisplay(f);
}

}  // namespace ruva::pulsegen
