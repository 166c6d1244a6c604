#pragma once
// TAnalyzerState: the analyzer's one state record, alive for the whole run and
// passed by reference. Every number and flag starts at 0, every string empty;
// the start-up sequence gives the working values. Flags hold 0 or 1.
//
// Invariants kept by the operations: 0 <= ViewFirst <= ViewLast <= 2047;
// cursors in 0..2047; PreTriggerOffset = 256 * (8 - PreTriggerCode) while
// PreTriggerCode is 1..8; TriggerValue has every bit of TriggerMask set.

#include <array>
#include <cstdint>

#include "analyzer/acquisition/ShortString.h"
#include "analyzer/acquisition/SourceMode.h"
#include "link/WireContract.h"

namespace ruva::analyzer {

inline constexpr int kSampleCount = ruva::link::kSampleCount;

struct TAnalyzerState {
  std::uint8_t TriggerValue = 0;    // value bits; bit n = CH n; don't-care bits are 1 too
  std::uint8_t TriggerMask = 0;     // 1 = don't care
  std::uint8_t PreTriggerCode = 0;  // 8 - pre-trigger position, 1..8
  std::uint8_t ClockDivider = 0;    // sample clock count sent to the instrument
  std::uint8_t ClockRange = 0;      // 0 = external clock, 2..5 internal ranges
  std::uint8_t Acquiring = 0;       // a capture is armed and has not ended
  std::uint8_t BufferFull = 0;      // all 2048 samples of the capture arrived
  std::uint8_t AutoRepeat = 0;      // arm again when a capture ends
  std::uint8_t ScreenLock = 0;      // keep the visible range on a new capture
  std::array<std::uint8_t, kSampleCount> Samples{};  // 0 = oldest; bit n = CH n
  std::int16_t ViewFirst = 0;                        // first visible sample
  std::int16_t ViewLast = 0;                         // last visible sample
  std::int32_t SampleTime = 0;  // microseconds per sample; 1 with an external clock
  std::int16_t Cursor1 = 0;
  std::int16_t Cursor2 = 0;
  std::int16_t PreTriggerOffset = 0;  // sample index of the trigger point, 0..1792
  std::int16_t ReceiveIndex = 0;      // -1 status byte next; 0..2047 sample; 2048 full
  std::uint8_t SourceMode = 0;        // a TSourceMode's byte: 0..5; 7, 8, 9 during a test pattern
  std::uint8_t StatusByte = 0;        // last status byte; 'D' = done
  std::uint8_t DragActive = 0;        // the overview bar is being dragged
  std::int16_t DragLastX = 0;
  TShortString<255> CaptureFileName;
  TShortString<2> TimeUnit;     // "Sp", "us" or "ms"
  std::int16_t TimerTicks = 0;  // ticks since the current timed wait began
  TShortString<255> Remarks;
  std::uint8_t RemarksEditing = 0;  // the report pane is the remark editor
};

inline TSourceMode ModeOf(const TAnalyzerState& s) { return SourceModeOf(s.SourceMode); }

}  // namespace ruva::analyzer
