#pragma once
// Timed waits counted in 100 ms ticks of the program's Timer1.
//
// A wait lets window events run until its condition holds or its own limit of
// ticks has passed. Every wait keeps an absolute deadline on one monotonic tick
// count, so a wait nested inside another (a reset chosen from the menu during
// the BREAK wait) cannot cut the outer one short or leave it hanging. The timer
// runs while any wait is active. The program's own TimerTicks field is set to 0
// at the start of every wait and counted by its Timer1 handler, as before.

#include <cstdint>
#include <functional>

namespace ruva::link {

// The window system as the waits see it.
class IEventPump {
 public:
  virtual ~IEventPump() = default;
  // Lets the pending events run once; does not block.
  virtual void ProcessPending() = 0;
  // Blocks until at least one event has come, and lets it run.
  virtual void WaitForEvents() = 0;
  // True once the program is ending: every wait returns at once.
  virtual bool Quitting() const = 0;
};

class TTickCounter {
 public:
  using TimerSwitch = std::function<void(bool enabled)>;
  using FieldReset = std::function<void()>;

  // timerSwitch enables or disables Timer1; fieldReset sets the program's
  // TimerTicks to 0 when a wait starts.
  TTickCounter(IEventPump& pump, TimerSwitch timerSwitch, FieldReset fieldReset);

  // One Timer1 tick.
  void Tick() { ++m_now; }
  std::uint64_t Now() const { return m_now; }
  int ActiveWaits() const { return m_active; }

  // Runs events until done() holds or limit ticks have passed since the call.
  // With atLeastOnce, events run once before the first test. Returns done().
  bool TimedWait(int limitTicks, const std::function<bool()>& done, bool atLeastOnce = false);

  // Runs events until done() holds, with no limit (or the program ends).
  bool Wait(const std::function<bool()>& done, bool atLeastOnce = false);

  IEventPump& Pump() { return m_pump; }

 private:
  IEventPump& m_pump;
  TimerSwitch m_timerSwitch;
  FieldReset m_fieldReset;
  std::uint64_t m_now = 0;
  int m_active = 0;
};

}  // namespace ruva::link
