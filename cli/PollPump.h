#pragma once
// The event pump of ruva-cli: poll() on the serial port's descriptor with the
// 100 ms tick of timed waits as its time-out. No threads; a signal (Ctrl+C)
// ends the current poll early, so a wait re-tests its condition at once.

#include <cstdint>
#include <functional>

#include "cli/PosixSerialPort.h"
#include "link/TickCounter.h"

namespace ruva::cli {

class TPollPump : public ruva::link::IEventPump {
 public:
  TPollPump(TPosixSerialPort& port, int tickMs = 100) : m_port(port), m_tickMs(tickMs) {}

  void ProcessPending() override { PollOnce(0); }
  // Blocks until bytes arrive, the next tick is due (while ticking) or a
  // signal comes; lets the serial port deliver what came.
  void WaitForEvents() override { PollOnce(-1); }
  // Nothing quits the pump: Ctrl+C is a condition the capture's waits test.
  bool Quitting() const override { return false; }

  // The tick counter's timer switch.
  void SetTicking(bool on, std::function<void()> onTick = {});

 private:
  void PollOnce(int timeoutMs);

  TPosixSerialPort& m_port;
  int m_tickMs;
  bool m_ticking = false;
  std::int64_t m_nextTickMs = 0;
  std::function<void()> m_onTick;
};

// Milliseconds of a monotonic clock.
std::int64_t MonotonicMs();

}  // namespace ruva::cli
