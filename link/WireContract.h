#pragma once
// The instrument's wire contract: every byte that crosses the serial line, in
// one place. The analyzer, the pulse generator, ruva-cli and the simulator all
// build and parse their frames from here. Qt-free.
//
// There is no header, length, check value or terminator on the line. A program
// sends each byte of a command with a send call of its own, in offset order.
//
// Arm command, analyzer to instrument, 7 bytes:
//   offset size field
//   0      1    trigger value      bit n = level of CH n to trigger on; 1 also where masked
//   1      1    trigger mask       bit n = 1: CH n does not matter ("X")
//   2      1    clock divider      sample period = divider x the range's step
//   3      1    clock range        0 external clock; 2..5 internal (kClockRangeStepNs)
//   4      1    pre-trigger code   1..8: the trigger lies at sample 256 x (8 - code)
//   5      1    pre-trigger code   the same value again
//   6      1    mode               0..5 capture (source mode), 7/8/9 test pattern
//
// Capture reply, instrument to analyzer, 2049 bytes in chunks of any size:
//   0      1    status byte        "D" (0x44) = done
//   1      2048 samples 0..2047    oldest first; bit n = CH n, 1 = high
//
// Break, either program to instrument: the single byte 0x00. Answered by "D"
// (within 12 ticks during a capture, 5 ticks while pulses run); after a break
// of a capture the 2048 samples follow as after a completed one.
//
// Pulse start command, generator to instrument, 7 bytes:
//   0      2    65536 - high-time count, low byte first (a count of 1 is FF FF)
//   2      2    65536 - low-time count, low byte first
//   4      2    65536 - burst count, low byte first (sent in continuous mode too)
//   6      1    mode               10 continuous fine, 11 burst fine,
//                                  12 continuous coarse, 13 burst coarse
// Fine timer range 1: a count N lasts (N - 1) / 4 + 1 us; coarse range 2: N x 125 us.
// A burst ends with "D"; continuous output runs until the break byte.

#include <array>
#include <cstdint>

namespace ruva::link {

inline constexpr int kSampleCount = 2048;  // capture memory, samples
inline constexpr int kCaptureReplyLength = 1 + kSampleCount;
// Received after one arm, the most that can still be the instrument: its reply
// and a margin for stray bytes. A device that sends more is not the instrument.
inline constexpr int kMostBytesPerArm = kCaptureReplyLength + 64;
inline constexpr int kCommandLength = 7;           // arm and pulse start command
inline constexpr std::uint8_t BreakByte = 0x00;    // stop whatever runs; answered by "D"
inline constexpr std::uint8_t StatusDone = 0x44;   // "D": finished or stopped
inline constexpr std::uint8_t StatusBlank = 0x20;  // what a program stores before a reply
inline constexpr int kCaptureBreakTicks = 12;      // the analyzer's wait for "D" after a break
inline constexpr int kPulseBreakTicks = 5;         // the generator's wait for "D" after a break

// Mode byte of the arm command.
inline constexpr std::uint8_t kModeLastSource = 5;  // 0..5: capture of the inputs
inline constexpr std::uint8_t kModeBinaryCounter = 7;
inline constexpr std::uint8_t kModeAA55Pattern = 8;
inline constexpr std::uint8_t kModeWalkingZero = 9;

// Sample period step of each internal clock range, in nanoseconds (index = range;
// ranges 0 and 1 have none: 0 is the external clock, 1 is unused).
inline constexpr std::array<std::int32_t, 6> kClockRangeStepNs{0, 0, 500, 4000, 16000, 64000};

using TCommandBytes = std::array<std::uint8_t, kCommandLength>;

struct TArmFields {
  std::uint8_t triggerValue = 0;
  std::uint8_t triggerMask = 0;
  std::uint8_t clockDivider = 0;
  std::uint8_t clockRange = 0;
  std::uint8_t preTriggerCode = 0;
  std::uint8_t mode = 0;
  bool operator==(const TArmFields&) const = default;
};

constexpr TCommandBytes ArmFrame(const TArmFields& a) {
  return {a.triggerValue,   a.triggerMask,    a.clockDivider, a.clockRange,
          a.preTriggerCode, a.preTriggerCode, a.mode};
}

// Mode byte of the pulse start command.
inline constexpr std::uint8_t kPulseModeFine = 10;
inline constexpr std::uint8_t kPulseModeCoarse = 12;
inline constexpr std::uint8_t kPulseModeBurstBit = 1;
inline constexpr std::uint8_t kPulseModeFirst = kPulseModeFine;
inline constexpr std::uint8_t kPulseModeLast = kPulseModeCoarse + kPulseModeBurstBit;

constexpr std::uint8_t PulseMode(int timerRange, bool burst) {
  return static_cast<std::uint8_t>((timerRange == 2 ? kPulseModeCoarse : kPulseModeFine) +
                                   (burst ? kPulseModeBurstBit : 0));
}

// A 16-bit count field: 65536 - count, so 1 is FFFF and 65535 is 0001 (65536 is 0000).
constexpr std::uint16_t CountWord(std::uint32_t count) {
  return static_cast<std::uint16_t>(65536u - count);
}
constexpr std::uint32_t CountFromWord(std::uint16_t w) { return 65536u - w; }

struct TPulseFields {
  std::uint32_t countTi = 0;     // high-time count, 1..65535 from the generator
  std::uint32_t countTp = 0;     // low-time count
  std::uint32_t burstCount = 0;  // pulses in a burst
  std::uint8_t mode = 0;         // kPulseModeFirst..kPulseModeLast
  bool operator==(const TPulseFields&) const = default;
};

constexpr TCommandBytes PulseStartFrame(const TPulseFields& p) {
  const std::uint16_t ti = CountWord(p.countTi), tp = CountWord(p.countTp),
                      tn = CountWord(p.burstCount);
  return {static_cast<std::uint8_t>(ti & 0xFF),
          static_cast<std::uint8_t>(ti >> 8),
          static_cast<std::uint8_t>(tp & 0xFF),
          static_cast<std::uint8_t>(tp >> 8),
          static_cast<std::uint8_t>(tn & 0xFF),
          static_cast<std::uint8_t>(tn >> 8),
          p.mode};
}

}  // namespace ruva::link
