#pragma once
// TPulseGenState: the pulse generator's whole state, one instance for the run
// of the program. All zero until the start-up sequence gives it its working
// values. Flags hold 0 or 1.

#include <cstdint>

#include "pulsegen/Real48.h"

namespace ruva::pulsegen {

inline constexpr std::int32_t kMaxCount = 65535;  // every 16-bit count: 1..65535

struct TPulseGenState {
  std::uint8_t Running = 0;          // a start command is out and its wait has not ended
  std::uint8_t ByteReceived = 0;     // a chunk came since the last start command
  std::uint8_t SettingsInvalid = 0;  // a time has no count in the range: START sends nothing
  std::int32_t FineCountTi = 0;      // range-1 count of Ti, 1..65535, 0 = does not fit
  std::int32_t CoarseCountTi = 0;    // range-2 count of Ti, 1..65535, 0 = does not fit
  std::int32_t FineCountTp = 0;
  std::int32_t CoarseCountTp = 0;
  std::int32_t CountTi = 0;      // high-time count sent, 1..65535
  std::int32_t CountTp = 0;      // low-time count sent, 1..65535
  std::int32_t BurstCount = 0;   // pulses per burst, 1..65535; sent in every command
  std::int32_t PrevCountTi = 0;  // CountTi before the last range selection
  std::int32_t PrevCountTp = 0;
  std::uint8_t ModeByte = 0;       // last byte of the last start command, 10..13
  std::uint8_t TimerTicks = 0;     // Timer1 ticks since the current timed wait began
  std::uint8_t TimerRange = 0;     // 1 = 0.25 us steps, 2 = 125 us steps
  std::uint8_t StatusByte = 0;     // first byte of the last chunk; "D" = output stopped
  TReal Ti = 0;                    // high time, us (48-bit values)
  TReal Tp = 0;                    // low time, us
  TReal Per = 0;                   // period, us
  TReal Pw = 0;                    // duty cycle, %
  TReal Frq = 0;                   // frequency, Hz
  std::uint8_t ChangeGuardTI = 0;  // 1 = the field's change rule acts; 0 while code writes it
  std::uint8_t ChangeGuardTP = 0;
  std::uint8_t ChangeGuardPW = 0;
  std::uint8_t ChangeGuardPER = 0;
  std::uint8_t ChangeGuardFRQ = 0;
  std::uint8_t DisplayMode = 0;  // 0 none, 1 Ti, 2 Tp, 3 Pw, 4 Per, 5 Frq, 6 BurstCount
};

}  // namespace ruva::pulsegen
