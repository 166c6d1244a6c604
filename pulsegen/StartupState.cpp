/*
 * Sets the working state without a window; the counts start at 1, so a refused first time has a
 * valid count to return to.
 */
#include "pulsegen/StartupState.h"

#include "pulsegen/TimingModel.h"

namespace ruva::pulsegen {

void SetStartupValues(TPulseGenState& s) {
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
}

}  // namespace ruva::pulsegen
