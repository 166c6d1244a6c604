#pragma once
// The signal scenes that the simulated instrument's inputs can show. Each is
// built to read well at the analyzer's start-up settings (10 µs per sample,
// 2048 samples = 20.48 ms) and to decode with the I2C and LCD analyzers.
//
// i2c (CH0 = SCL, CH1 = SDA), a 14 ms traffic cycle, eight cycles with changing
// data (112 ms):
//   write  START A0 ACK, 10 ACK, '0'+c ACK, 55 ACK, STOP
//   read   START A0 ACK, 10 ACK, RESTART A1 ACK, '0'+c ACK, 55 ACK, C3 NACK, STOP
//   probe  START 90 NACK, STOP (no device at 0x48)
//   with c the cycle number 0..7 and idle gaps between the transfers. The
//   cycle is short enough that every 20.48 ms window shows each transfer whole
//   at least once, whatever its phase.
//   Bit time 100 µs: SCL low 50 µs, high 50 µs; SDA changes 25 µs into the low
//   half. Between messages the bus idles as a real one does, both lines high,
//   so a STOP and the next START share one SCL-high phase.
//   CH2 = 1 kHz square wave, CH3 = 1 kHz PWM stepping 1/8..7/8 duty every
//   millisecond, CH4..CH7 = a 4-bit counter counting every 875 µs.
//
// lcd (E = CH0, RS = CH1, R/W = CH2, D4..D7 = CH4..CH7, CH3 low), a 10.5 ms
// cycle, ten cycles (105 ms): a controller initialised for 4-bit operation
// (3, 3, 3, 2 as single nibbles, then 28 08 01, a busy-flag read, 06 0C) and
// the text "RuVA v0.21" on line 1, C0, "LCD demo #n" on line 2, n = 0..9.
//   Each nibble: RS, R/W and data set 20 µs before E rises, E high 40 µs, held
//   20 µs after E falls; bytes 50 µs apart, 1.6 ms after clear display. The
//   sequence takes 9.6 ms, so every 20.48 ms window holds one whole.
//
// counter: an 8-bit binary counter, CH0 toggling every 20 µs (period 5.12 ms).
//
// board: a board under test, the I2C scene with CH3 as a UART TX line instead
// of the PWM: at 10000 baud, 8N1, idle high, each cycle c starts with the
// board reporting the byte it writes to the EEPROM, "OK" '0'+c LF.

#include <functional>
#include <optional>
#include <string_view>

#include "sim/Scene.h"

namespace ruva::sim {

enum class ESceneKind : std::uint8_t { I2c, Lcd, Counter, Varying, Board };

inline constexpr TNanos kI2cQuantumNs = 25'000;
inline constexpr TNanos kI2cBitNs = 4 * kI2cQuantumNs;  // 100 µs
inline constexpr TNanos kI2cCycleNs = 14'000'000;
inline constexpr int kI2cCycles = 8;

inline constexpr TNanos kLcdQuantumNs = 10'000;
inline constexpr TNanos kLcdStrobeNs = 4 * kLcdQuantumNs;  // E high 40 µs
inline constexpr TNanos kLcdCycleNs = 10'500'000;
inline constexpr int kLcdCycles = 10;

inline constexpr TNanos kCounterStepNs = 20'000;

inline constexpr int kBoardBaud = 10'000;                  // one bit = four I2C quanta
inline constexpr std::size_t kBoardUartStartQuantum = 20;  // within each cycle

// The varying scene is the I2C scene, different from capture to capture:
// in every seventh capture the device at 0x50 does not acknowledge the first
// message's address, and every eleventh has a glitch of one quantum (25 µs)
// on CH2, whose square wave otherwise has halves of 500 µs.
inline constexpr int kVaryingNackEvery = 7;
inline constexpr int kVaryingGlitchEvery = 11;
inline constexpr std::size_t kVaryingGlitchQuantum = 310;  // within the first cycle

// "i2c", "lcd", "counter", "varying" or "board"; anything else: nullopt.
std::optional<ESceneKind> SceneKindFromName(std::string_view name);

TScene MakeScene(ESceneKind kind);
// The scene of the n-th capture (from 1) of a scene that varies; empty for
// the scenes that stay the same.
std::function<TScene(int)> SceneSequence(ESceneKind kind);
TScene MakeVaryingScene(int capture);
TScene MakeI2cScene();
TScene MakeLcdScene();
TScene MakeCounterScene();
TScene MakeBoardScene();

}  // namespace ruva::sim
