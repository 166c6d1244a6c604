#pragma once
// What the simulated analyzer captures for an arm command: its sample clock,
// where it triggers and which 2048 samples it returns.
//
// Interpretation of the arm command's bytes (odd values included):
//   clock range 0        external clock: a sample on each edge of CH0, falling
//                        in mode 2, rising in every other mode (1 and 5 above
//                        all). The sample is the inputs just after the edge.
//   clock range 2..5     internal clock, divider x 0.5 / 4 / 16 / 64 µs.
//   clock range 1, 6..   internal clock with the 0.5 µs step of range 2.
//   clock divider 0      counts as 256 (the divider is an 8-bit counter).
//   pre-trigger code     clamped to 1..8 (0 acts as 1, 9..255 as 8); the
//                        trigger lies at sample 256 x (8 - code).
//   modes 0, 1, 2, 5     trigger on the first sample at or after the arm time
//                        whose value s has (s | mask) == value, as the
//                        comparator does: FF/FF triggers on the first sample,
//                        a value with a 0 under a mask bit never triggers.
//   mode 3 / 4           trigger on the first rising / falling edge of CH0 at or
//                        after the arm time (the word is ignored); the trigger
//                        sample is the first sample at or after that edge.
// The internal clock ticks at armTime + k x period for every integer k, so the
// samples before the trigger are the scene's real history.
//
// A trigger that the scene can never produce (a word it never shows at those
// sample instants, no edge on CH0) gives no plan: the capture waits forever.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/WireContract.h"
#include "sim/Framing.h"
#include "sim/Scene.h"

namespace ruva::sim {

inline constexpr std::size_t kSampleCount = ruva::link::kSampleCount;
inline constexpr std::size_t kMaxTriggerSearch = std::size_t{1} << 22;  // sample instants

struct TSampleClock {
  bool external = false;
  EEdge edge = EEdge::Rising;  // external clock only
  TNanos periodNs = 0;         // internal clock only, > 0
};

TSampleClock ClockOf(const TArmCommand& arm);

// Sample index of the trigger point for a pre-trigger code (clamped, see above).
std::size_t TriggerIndex(std::uint8_t preTriggerCode);

// The sample instants of one clock on one scene.
class TSampleTicker {
 public:
  TSampleTicker(const TScene& scene, TSampleClock clock, TNanos anchorNs);

  // First instant >= t / last instant <= t; nullopt: an external clock that never ticks.
  std::optional<TNanos> AtOrAfter(TNanos t) const;
  std::optional<TNanos> AtOrBefore(TNanos t) const;
  // The instants right after / before an instant (which must be one).
  TNanos Next(TNanos tick) const;
  TNanos Prev(TNanos tick) const;
  // How many consecutive instants visit every phase of the scene once.
  std::size_t InstantsPerScenePeriod() const;

 private:
  const TScene& m_scene;
  TSampleClock m_clock;
  TNanos m_anchorNs;
};

struct TCapturePlan {
  TNanos triggerNs = 0;  // the instant of the trigger sample
  TNanos doneNs = 0;     // the instant of the last sample: the reply can start
};

// Where a capture armed at armNs triggers and ends; nullopt if it never
// triggers. arm.mode must be 0..5.
std::optional<TCapturePlan> PlanCapture(const TScene& scene, const TArmCommand& arm, TNanos armNs);

// The 2048 samples of a planned capture, oldest first.
std::vector<std::uint8_t> CaptureSamples(const TScene& scene, const TArmCommand& arm, TNanos armNs,
                                         const TCapturePlan& plan);

// The 2048 samples ending at the last instant <= t (a capture stopped at t).
std::vector<std::uint8_t> HistorySamples(const TScene& scene, const TArmCommand& arm, TNanos armNs,
                                         TNanos t);

// Test patterns for modes 7, 8, 9 (2048 bytes; empty for any other mode):
//   7 binary counter   i & 0xFF
//   8 AA-55            0xAA at even i, 0x55 at odd i
//   9 walking zero     ~(1 << (i % 8)) & 0xFF: FE FD FB F7 EF DF BF 7F ...
std::vector<std::uint8_t> TestPattern(std::uint8_t mode);

}  // namespace ruva::sim
