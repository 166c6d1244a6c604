/*
 * Runs the event pump until a caller's condition holds, the tick deadline passes or the program
 * quits.
 */
#include "link/TickCounter.h"

namespace ruva::link {

TTickCounter::TTickCounter(IEventPump& pump, TimerSwitch timerSwitch, FieldReset fieldReset)
    : m_pump(pump), m_timerSwitch(std::move(timerSwitch)), m_fieldReset(std::move(fieldReset)) {}

bool TTickCounter::TimedWait(int limitTicks, const std::function<bool()>& done, bool atLeastOnce) {
  const std::uint64_t deadline =
      m_now + static_cast<std::uint64_t>(limitTicks < 0 ? 0 : limitTicks);
  if (m_fieldReset) m_fieldReset();
  // Only the outermost wait switches the timer; if a nested one stopped it, ticks would cease and
  // the outer deadline never come.
  if (m_active++ == 0 && m_timerSwitch) m_timerSwitch(true);
  if (atLeastOnce) m_pump.ProcessPending();
  while (!done() && m_now < deadline && !m_pump.Quitting()) m_pump.WaitForEvents();
  if (--m_active == 0 && m_timerSwitch) m_timerSwitch(false);
  // Asked again because the loop also ends on deadline or quitting.
  return done();
}

bool TTickCounter::Wait(const std::function<bool()>& done, bool atLeastOnce) {
  if (atLeastOnce) m_pump.ProcessPending();
  while (!done() && !m_pump.Quitting()) m_pump.WaitForEvents();
  return done();
}

}  // namespace ruva::link
