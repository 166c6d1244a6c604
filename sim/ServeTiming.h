#pragma once
// The clock and the wait of ruva-sim's serve loops (pseudo-terminal and TCP).

#include <time.h>

#include <algorithm>
#include <cstddef>

#include "sim/Instrument.h"

namespace ruva::sim {

inline constexpr TNanos kMsNs = 1'000'000;
// Output goes out in slices of a few bytes rather than one wake-up per byte.
inline constexpr TNanos kMinSliceNs = 2 * kMsNs;
// With nothing due, wake up now and then to notice a vanished parent.
inline constexpr TNanos kIdleWakeNs = 500 * kMsNs;
inline constexpr std::size_t kReadChunk = 4096;

inline TNanos MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<TNanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// How long the loop may sleep at time t before the model needs it again.
inline TNanos ServeWait(const TSimInstrument& sim, TNanos t) {
  TNanos wait = kIdleWakeNs;
  if (const auto deadline = sim.NextDeadline()) wait = std::clamp(*deadline - t, TNanos{0}, wait);
  if (sim.Sending()) wait = std::max(wait, kMinSliceNs);
  return wait;
}

inline timespec ToTimespec(TNanos ns) {
  return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace ruva::sim
