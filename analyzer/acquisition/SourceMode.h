#pragma once
// The source mode: where the sample clock and the trigger come from, and
// whether the chart shows TIMING or STATE. One byte, the same in the state
// record (TAnalyzerState::SourceMode), in byte 6 of the arm command and at
// offset 0 of a capture file, so the enumerators keep these values.
//
//   mode   sample clock            trigger                     display
//   0      internal                trigger word                TIMING
//   1      external, rising edge   trigger word                TIMING
//   2      external, falling edge  trigger word                TIMING
//   3      internal                external, rising edge       TIMING
//   4      internal                external, falling edge      TIMING
//   5      external                trigger word, at sample 0   STATE
//   7/8/9  the instrument's test patterns, only while one is being captured
//
// With an external clock (1, 2) and in STATE (5) a sample has no duration:
// every time is a count of samples. Qt-free.

#include <cstdint>
#include <string_view>

#include "link/WireContract.h"

namespace ruva::analyzer {

enum class TSourceMode : std::uint8_t {
  InternalClock = 0,
  ExtClockRising = 1,
  ExtClockFalling = 2,
  ExtTriggerRising = 3,
  ExtTriggerFalling = 4,
  State = 5,
  BinaryCounter = ruva::link::kModeBinaryCounter,
  AA55Pattern = ruva::link::kModeAA55Pattern,
  WalkingZero = ruva::link::kModeWalkingZero,
};
static_assert(static_cast<std::uint8_t>(TSourceMode::State) == ruva::link::kModeLastSource);

// Any byte converts; one without a name (6, 10..255) is neither a capture
// mode nor a test pattern, and has a sample time.
constexpr TSourceMode SourceModeOf(std::uint8_t byte) { return static_cast<TSourceMode>(byte); }
constexpr std::uint8_t ModeByte(TSourceMode m) { return static_cast<std::uint8_t>(m); }

// 0..5: a mode the settings choose, a capture file holds and ruva-cli takes.
constexpr bool IsCaptureMode(TSourceMode m) { return ModeByte(m) <= ruva::link::kModeLastSource; }
// 7, 8, 9: the instrument sends a fixed pattern instead of its inputs.
constexpr bool IsTestPattern(TSourceMode m) {
  return m == TSourceMode::BinaryCounter || m == TSourceMode::AA55Pattern ||
         m == TSourceMode::WalkingZero;
}
// 1, 2: TIMING on the external clock ("CLK." on channel 0, " EXT. " in the clock list).
constexpr bool IsExternalClock(TSourceMode m) {
  return m == TSourceMode::ExtClockRising || m == TSourceMode::ExtClockFalling;
}
// 3, 4: the trigger is an edge on channel 0; the trigger field shows "  EXT.  ".
constexpr bool IsExternalTrigger(TSourceMode m) {
  return m == TSourceMode::ExtTriggerRising || m == TSourceMode::ExtTriggerFalling;
}
// 5: the STATE display.
constexpr bool IsState(TSourceMode m) { return m == TSourceMode::State; }
// 0..4: the TIMING display.
constexpr bool IsTimingDisplay(TSourceMode m) { return IsCaptureMode(m) && !IsState(m); }
// 1, 2, 5: the instrument samples on the external clock, so samples are counted.
constexpr bool SamplesOnExternalClock(TSourceMode m) { return IsExternalClock(m) || IsState(m); }
// Every other mode: a sample lasts SampleTime microseconds.
constexpr bool HasSampleTime(TSourceMode m) { return !SamplesOnExternalClock(m); }
// 1, 3: the external edge (of the clock or the trigger) is the rising one.
constexpr bool IsRisingEdge(TSourceMode m) {
  return m == TSourceMode::ExtClockRising || m == TSourceMode::ExtTriggerRising;
}

// "internal clock", "external clock, rising edge", ..., "STATE"; "test
// pattern" for 7..9 and "unknown" for a byte without a name.
constexpr std::string_view SourceModeName(TSourceMode m) {
  switch (m) {
    case TSourceMode::InternalClock:
      return "internal clock";
    case TSourceMode::ExtClockRising:
      return "external clock, rising edge";
    case TSourceMode::ExtClockFalling:
      return "external clock, falling edge";
    case TSourceMode::ExtTriggerRising:
      return "external trigger, rising edge";
    case TSourceMode::ExtTriggerFalling:
      return "external trigger, falling edge";
    case TSourceMode::State:
      return "STATE";
    case TSourceMode::BinaryCounter:
    case TSourceMode::AA55Pattern:
    case TSourceMode::WalkingZero:
      return "test pattern";
  }
  return "unknown";
}

}  // namespace ruva::analyzer
