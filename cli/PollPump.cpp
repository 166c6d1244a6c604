/*
 * Runs one poll() round at a time for the port and the tick, delivering waiting bytes before a
 * hang-up and before the tick that may end a timed wait.
 */
#include "cli/PollPump.h"

#include <poll.h>
#include <time.h>

#include <algorithm>

namespace ruva::cli {

std::int64_t MonotonicMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

void TPollPump::SetTicking(bool on, std::function<void()> onTick) {
  // Set only on the change from off to on, so switching on again does not postpone a pending tick.
  if (on && !m_ticking) m_nextTickMs = MonotonicMs() + m_tickMs;
  m_ticking = on;
  if (onTick) m_onTick = std::move(onTick);
}

void TPollPump::PollOnce(int timeoutMs) {
  if (m_ticking) {
    const auto untilTick = std::max<std::int64_t>(0, m_nextTickMs - MonotonicMs());
    timeoutMs = timeoutMs < 0 ? static_cast<int>(untilTick)
                              : std::min(timeoutMs, static_cast<int>(untilTick));
  }
  pollfd p{m_port.Fd(), POLLIN, 0};
  const int n = ::poll(&p, m_port.IsOpen() ? 1 : 0, timeoutMs);
  if (n > 0) {
    if (p.revents & POLLIN) m_port.ReadAvailable();
    // A hang-up comes after the last bytes: those are delivered first.
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) m_port.HangUp();
  }
  if (m_ticking && MonotonicMs() >= m_nextTickMs) {
    // Advances from the due time, so lateness does not add up.
    m_nextTickMs += m_tickMs;
    if (m_onTick) m_onTick();
  }
}

}  // namespace ruva::cli
