#pragma once
// Framing of the bytes that the programs send to the instrument.
//
// The link has no header, length or check value. The programs send each
// command's bytes back to back, so commands are told apart by silence: a frame
// is the bytes received with less than kFrameGapNs between them, and it ends
// when the line has been idle for kFrameGapNs. Then:
//
//   frame                                   meaning
//   ------------------------------------    --------------------------------------
//   00                                      break
//   7 bytes, last byte 0..5 or 7..9         arm command
//   7 bytes, last byte 10..13               pulse start command
//   00 + a 7-byte command (8 bytes)         break, then the command
//   longer, last 7 bytes form a command     the command; the leading bytes are noise
//   anything else                           dropped (noise, or a command cut short)
//
// Dropping a bad frame whole after the gap is what resynchronises the link: a
// cut command can never be completed by the bytes of the next one.
//
// Arm command, 7 bytes:
//   [0] trigger value      bit n = level of CHn to trigger on
//   [1] trigger mask       bit n = 1: CHn does not matter
//   [2] clock divider      sample period = divider x the range's step
//   [3] clock range        0 external clock, 2: 0.5 µs, 3: 4 µs, 4: 16 µs, 5: 64 µs
//   [4] pre-trigger code   1..8: the trigger lies at sample 256 x (8 - code)
//   [5] pre-trigger code   again (not checked; byte 4 counts)
//   [6] mode               0..5 capture, 7 counter, 8 AA-55, 9 walking-zero pattern
//
// Pulse start command, 7 bytes:
//   [0..1] 65536 - high-time count, low byte first
//   [2..3] 65536 - low-time count, low byte first
//   [4..5] 65536 - burst count, low byte first
//   [6]    mode   10 continuous fine, 11 burst fine, 12 continuous coarse, 13 burst coarse
//   Each 16-bit field w stands for the count 65536 - w, so w = 0 is 65536.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "link/WireContract.h"
#include "sim/Scene.h"

namespace ruva::sim {

inline constexpr TNanos kFrameGapNs = 20'000'000;  // 20 ms of silence ends a frame
inline constexpr std::size_t kCommandLength = ruva::link::kCommandLength;

struct TBreakCommand {
  bool operator==(const TBreakCommand&) const = default;
};

// The arm command's fields, as the programs build them.
using TArmCommand = ruva::link::TArmFields;

struct TPulseCommand {
  std::uint32_t countTi = 0;     // 1..65536
  std::uint32_t countTp = 0;     // 1..65536
  std::uint32_t burstCount = 0;  // 1..65536
  std::uint8_t mode = 0;         // 10..13
  bool Burst() const { return mode & ruva::link::kPulseModeBurstBit; }
  bool Coarse() const { return mode >= ruva::link::kPulseModeCoarse; }
  bool operator==(const TPulseCommand&) const = default;
};

using TCommand = std::variant<TBreakCommand, TArmCommand, TPulseCommand>;

// One received frame. Only its last bytes can matter, so a line that never
// falls silent costs bounded memory.
struct TFrame {
  static constexpr std::size_t kKept = kCommandLength + 1;
  std::array<std::uint8_t, kKept> tail{};  // the last min(length, kKept) bytes, oldest first
  std::size_t length = 0;                  // all bytes of the frame
  TNanos lastByteNs = 0;                   // arrival of its last byte

  std::span<const std::uint8_t> Tail() const {
    return {tail.data(), length < kKept ? length : kKept};
  }
};

class TFrameAssembler {
 public:
  // Adds a byte that arrived at t. If the frame before it had already ended
  // (t is kFrameGapNs or more after its last byte), that frame is returned.
  std::optional<TFrame> Push(std::uint8_t byte, TNanos t);
  // The open frame if it has ended by now.
  std::optional<TFrame> Take(TNanos now);
  // When the open frame ends if nothing more arrives; nullopt when none is open.
  std::optional<TNanos> Deadline() const;

 private:
  TFrame m_frame;
};

// The commands of a frame, in the order they take effect (none, one, or a
// break followed by a command).
std::vector<TCommand> ParseFrame(const TFrame& frame);

// The command that seven bytes form, by their last byte; nullopt for an
// unknown mode byte (6, 14..255).
std::optional<TCommand> ParseCommand(std::span<const std::uint8_t, kCommandLength> bytes);

}  // namespace ruva::sim
