/*
 * Groups received bytes into frames by the silence between them and turns each finished frame into
 * commands. Push adds a byte and hands back the frame that the silence before it ended; Take does
 * so when no byte arrives, and Deadline tells when that is due. ParseFrame then reads the frame's
 * last bytes, using ParseCommand for the fixed-length part.
 */
#include "sim/Framing.h"

#include <algorithm>

namespace ruva::sim {
namespace {

// The low byte comes first: 0x34, 0x12 make the word 0x1234, which CountFromWord turns into a
// count.
std::uint32_t Count16(std::uint8_t low, std::uint8_t high) {
  return link::CountFromWord(static_cast<std::uint16_t>(low | (high << 8)));
}

bool IsArmMode(std::uint8_t mode) {
  return mode <= link::kModeLastSource ||
         (mode >= link::kModeBinaryCounter && mode <= link::kModeWalkingZero);
}

}  // namespace

std::optional<TFrame> TFrameAssembler::Push(std::uint8_t byte, TNanos t) {
  // The old frame must be taken before the byte is stored, or a byte after a gap would join the
  // frame it should follow.
  std::optional<TFrame> ended = Take(t);
  if (m_frame.length < TFrame::kKept) {
    m_frame.tail[m_frame.length] = byte;
  } else {
    // Once the buffer is full the oldest byte drops out, so it holds the latest kKept bytes in
    // order. length goes on counting, so ParseFrame can still tell a long frame from a short one.
    std::rotate(m_frame.tail.begin(), m_frame.tail.begin() + 1, m_frame.tail.end());
    m_frame.tail.back() = byte;
  }
  ++m_frame.length;
  m_frame.lastByteNs = t;
  return ended;
}

std::optional<TFrame> TFrameAssembler::Take(TNanos now) {
  // A silence of exactly kFrameGapNs ends the frame, which agrees with Deadline.
  if (m_frame.length == 0 || now - m_frame.lastByteNs < kFrameGapNs) return std::nullopt;
  TFrame ended = m_frame;
  m_frame = TFrame{};
  return ended;
}

std::optional<TNanos> TFrameAssembler::Deadline() const {
  if (m_frame.length == 0) return std::nullopt;
  return m_frame.lastByteNs + kFrameGapNs;
}

// The last byte, the mode, decides how the bytes before it are read: single settings for an arm
// command, three 16-bit counts for a pulse command. Other modes give no command.
std::optional<TCommand> ParseCommand(std::span<const std::uint8_t, kCommandLength> b) {
  const std::uint8_t mode = b[kCommandLength - 1];
  if (IsArmMode(mode)) {
    TArmCommand arm;
    arm.triggerValue = b[0];
    arm.triggerMask = b[1];
    arm.clockDivider = b[2];
    arm.clockRange = b[3];
    arm.preTriggerCode = b[4];
    arm.mode = mode;
    return arm;
  }
  if (mode >= link::kPulseModeFirst && mode <= link::kPulseModeLast) {
    TPulseCommand pulse;
    pulse.countTi = Count16(b[0], b[1]);
    pulse.countTp = Count16(b[2], b[3]);
    pulse.burstCount = Count16(b[4], b[5]);
    pulse.mode = mode;
    return pulse;
  }
  return std::nullopt;
}

std::vector<TCommand> ParseFrame(const TFrame& frame) {
  const auto tail = frame.Tail();
  if (frame.length == 1) {
    if (tail[0] == link::BreakByte) return {TBreakCommand{}};
    return {};
  }
  if (frame.length < kCommandLength) return {};
  // Only the last kCommandLength bytes count, so stray bytes ahead of a command are ignored.
  const auto command = ParseCommand(tail.last<kCommandLength>());
  if (!command) return {};
  // A break and a command that followed it within the gap.
  if (frame.length == kCommandLength + 1 && tail[0] == link::BreakByte)
    return {TBreakCommand{}, *command};
  return {*command};
}

}  // namespace ruva::sim
