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
// The bytes of each command are those of link/WireContract.h; this file only
// cuts the line into frames and reads them back into fields. Of the arm
// command's two pre-trigger bytes the first counts; the second is not checked.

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

// The pulse start command's fields; counts 1..65536 (a field of 0 is 65536).
using TPulseCommand = ruva::link::TPulseFields;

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
