/*
 * Works out when a simulated capture triggers, when it ends and which input values it returns.
 * ClockOf turns the arm command into a sample clock, and TSampleTicker lists that clock's instants
 * on the scene. PlanCapture searches those instants for the trigger and counts on to the last
 * sample; CaptureSamples then reads the scene backward from there. HistorySamples does the same
 * from any given time, without a trigger. Test patterns need neither scene nor clock.
 */
#include "sim/Capture.h"

#include <algorithm>
#include <numeric>

namespace ruva::sim {
namespace {

// C++ division rounds toward zero, but instants before the anchor need rounding down. For -7 / 2
// the quotient is -3 with a remainder, and the signs differ, so the result is -4.
TNanos FloorDiv(TNanos a, TNanos b) {
  const TNanos q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The size test also keeps a large range byte from indexing past the table. Range 0 never arrives
// here, since ClockOf treats it as the external clock.
TNanos RangeStepNs(std::uint8_t range) {
  using link::kClockRangeStepNs;
  // Ranges that do not exist run with the step of range 2.
  return range >= 2 && range < kClockRangeStepNs.size() ? kClockRangeStepNs[range]
                                                        : kClockRangeStepNs[2];
}

bool IsEdgeTriggerMode(std::uint8_t mode) { return mode == 3 || mode == 4; }

// Fills samples backward from the last one, at lastTick.
std::vector<std::uint8_t> SamplesEndingAtTick(const TScene& scene, const TSampleTicker& ticker,
                                              TNanos lastTick) {
  std::vector<std::uint8_t> samples(kSampleCount);
  TNanos t = lastTick;
  // Counts down from the last index to 0 without letting the unsigned i wrap inside the body. The
  // test on i spares a step, and on an external clock an edge search, before the oldest sample.
  for (std::size_t i = kSampleCount; i-- > 0;) {
    samples[i] = scene.At(t);
    if (i > 0) t = ticker.Prev(t);
  }
  return samples;
}

}  // namespace

// Divider 10 on range 2 gives 10 x 500 = 5000 ns; divider 0 gives 256 x 500 = 128000 ns. The
// period is never 0, which the divisions in TSampleTicker rely on.
TSampleClock ClockOf(const TArmCommand& arm) {
  TSampleClock clock;
  if (arm.clockRange == 0) {
    clock.external = true;
    clock.edge = arm.mode == 2 ? EEdge::Falling : EEdge::Rising;
    return clock;
  }
  const TNanos divider = arm.clockDivider == 0 ? 256 : arm.clockDivider;
  clock.periodNs = divider * RangeStepNs(arm.clockRange);
  return clock;
}

// Code 8 gives sample 0, code 4 gives 1024 and code 1 gives 1792. The index thus stays below 2048,
// so PlanCapture can subtract it without wrapping.
std::size_t TriggerIndex(std::uint8_t preTriggerCode) {
  const std::size_t code = std::clamp<std::size_t>(preTriggerCode, 1, 8);
  return 256 * (8 - code);
}

// Keeps a reference to the scene, which must outlive the ticker.
TSampleTicker::TSampleTicker(const TScene& scene, TSampleClock clock, TNanos anchorNs)
    : m_scene(scene), m_clock(clock), m_anchorNs(anchorNs) {}

std::optional<TNanos> TSampleTicker::AtOrAfter(TNanos t) const {
  if (m_clock.external) return m_scene.EdgeAtOrAfter(t, m_clock.edge);
  const TNanos p = m_clock.periodNs;
  // Adding p - 1 turns rounding down into rounding up. With anchor 1000 and period 500, t = 1200
  // gives 699 / 500 = 1, so 1500, while t = 1000 stays at 1000.
  return m_anchorNs + FloorDiv(t - m_anchorNs + p - 1, p) * p;
}

std::optional<TNanos> TSampleTicker::AtOrBefore(TNanos t) const {
  if (m_clock.external) return m_scene.EdgeAtOrBefore(t, m_clock.edge);
  const TNanos p = m_clock.periodNs;
  return m_anchorNs + FloorDiv(t - m_anchorNs, p) * p;
}

TNanos TSampleTicker::Next(TNanos tick) const {
  if (!m_clock.external) return tick + m_clock.periodNs;
  // Searching from tick + 1 leaves out the current edge, which would otherwise be found again.
  // Without a further edge the time still moves by 1 ns.
  return m_scene.EdgeAtOrAfter(tick + 1, m_clock.edge).value_or(tick + 1);
}

TNanos TSampleTicker::Prev(TNanos tick) const {
  if (!m_clock.external) return tick - m_clock.periodNs;
  return m_scene.EdgeAtOrBefore(tick - 1, m_clock.edge).value_or(tick - 1);
}

std::size_t TSampleTicker::InstantsPerScenePeriod() const {
  const TNanos period = m_scene.PeriodNs();
  if (m_clock.external) {
    // One edge of each kind per rise-and-fall of CH0.
    std::size_t edges = 0;
    TNanos t = 0;
    for (auto e = m_scene.EdgeAtOrAfter(t, m_clock.edge); e && *e < period;
         e = m_scene.EdgeAtOrAfter(*e + 1, m_clock.edge))
      ++edges;
    return edges;
  }
  // The instants come back to the same phase of the scene after lcm/period.
  return static_cast<std::size_t>(period / std::gcd(period, m_clock.periodNs));
}

std::optional<TCapturePlan> PlanCapture(const TScene& scene, const TArmCommand& arm, TNanos armNs) {
  const TSampleTicker ticker(scene, ClockOf(arm), armNs);
  std::optional<TNanos> trigger;
  if (IsEdgeTriggerMode(arm.mode)) {
    const auto edge = scene.EdgeAtOrAfter(armNs, arm.mode == 3 ? EEdge::Rising : EEdge::Falling);
    if (edge) trigger = ticker.AtOrAfter(*edge);
  } else if (auto tick = ticker.AtOrAfter(armNs)) {
    // After one full round the sampled values repeat, so a longer search finds nothing new. The
    // cap bounds the work when the two periods share only a small divisor.
    const std::size_t limit = std::min(ticker.InstantsPerScenePeriod(), kMaxTriggerSearch);
    for (std::size_t i = 0; i < limit; ++i, tick = ticker.Next(*tick)) {
      // Mask bits are forced to 1 before comparing, so they are "don't care" when the value has 1
      // there: sample 0x35 with mask 0xF0 becomes 0xF5 and matches value 0xF5.
      if (static_cast<std::uint8_t>(scene.At(*tick) | arm.triggerMask) == arm.triggerValue) {
        trigger = tick;
        break;
      }
    }
  }
  if (!trigger) return std::nullopt;

  TCapturePlan plan{*trigger, *trigger};
  // Samples still to come after the trigger: code 4 leaves 2048 - 1 - 1024 = 1023.
  const std::size_t after = kSampleCount - 1 - TriggerIndex(arm.preTriggerCode);
  if (const TSampleClock clock = ClockOf(arm); !clock.external) {
    plan.doneNs = *trigger + static_cast<TNanos>(after) * clock.periodNs;
  } else {
    // CH0 edges need not be evenly spaced, so the end is reached edge by edge instead of by
    // multiplying.
    for (std::size_t i = 0; i < after; ++i) plan.doneNs = ticker.Next(plan.doneNs);
  }
  return plan;
}

std::vector<std::uint8_t> CaptureSamples(const TScene& scene, const TArmCommand& arm, TNanos armNs,
                                         const TCapturePlan& plan) {
  // Pass the same arm and armNs as to PlanCapture: they fix the clock's phase, and plan.doneNs
  // must be one of its instants.
  const TSampleTicker ticker(scene, ClockOf(arm), armNs);
  return SamplesEndingAtTick(scene, ticker, plan.doneNs);
}

std::vector<std::uint8_t> HistorySamples(const TScene& scene, const TArmCommand& arm, TNanos armNs,
                                         TNanos t) {
  const TSampleTicker ticker(scene, ClockOf(arm), armNs);
  const auto last = ticker.AtOrBefore(t);
  if (!last)
    return std::vector<std::uint8_t>(kSampleCount, scene.At(t));  // a clock that never ticked
  return SamplesEndingAtTick(scene, ticker, *last);
}

std::vector<std::uint8_t> TestPattern(std::uint8_t mode) {
  std::vector<std::uint8_t> pattern;
  // This check leaves the default case below to the walking zero alone.
  if (mode < link::kModeBinaryCounter || mode > link::kModeWalkingZero) return pattern;
  pattern.resize(kSampleCount);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    switch (mode) {
      case link::kModeBinaryCounter:
        pattern[i] = static_cast<std::uint8_t>(i & 0xFF);
        break;
      case link::kModeAA55Pattern:
        pattern[i] = (i % 2 == 0) ? 0xAA : 0x55;
        break;
      default:
        pattern[i] = static_cast<std::uint8_t>(~(1u << (i % 8)) & 0xFF);
        break;
    }
  }
  return pattern;
}

}  // namespace ruva::sim
