/*
 * Opens the link before setting the state, because handlers can run during that wait, then
 * computes and shows the default pulse.
 */
#include "pulsegen/window/Startup.h"

#include "pulsegen/StartupState.h"
#include "pulsegen/TimingModel.h"
#include "pulsegen/window/DeviceCommands.h"
#include "pulsegen/window/Entry.h"
#include "pulsegen/window/Look.h"
#include "pulsegen/window/Takt_u01.h"

namespace ruva::pulsegen {

void RunStartup(TForm1& f) {
  TPulseGenState& s = f.State;
  f.setWindowTitle(kPulseGenCaption);
  OpenLink(f);
  SetStartupValues(s);
  ResetGenerator(f);
  // In range 1, (500 - 1) x 4 + 1 gives count 1997; in range 2, 500 / 125 gives 4.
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
