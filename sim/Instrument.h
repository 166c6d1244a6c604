#pragma once
// TSimInstrument: the instrument's firmware as a clocked model, with no I/O.
//
// The caller feeds it the bytes it receives with their arrival time, lets time
// advance, and takes the bytes that have gone out on the line by then. Times
// are simulated ns and must not run backwards (an earlier time counts as the
// latest one seen). Any byte sequence is accepted; bytes that form no command
// are dropped (see Framing.h).
//
// Behaviour, by what arrives (a command takes effect at the arrival of its
// last byte, and is recognised kFrameGapNs later):
//   arm, modes 0..5     capture from the scene (Capture.h); once the last
//                       sample is due: "D" + 2048 samples. No trigger: waits
//                       until a break or the next command.
//   arm, modes 7..9     "D" + the 2048-byte test pattern at once.
//   pulse start         high-time count high, low-time count low, each as
//                       long as link/WireContract.h gives it. Burst: "D"
//                       after burstCount whole periods. Continuous: runs
//                       until a break.
//   break               armed: "D" + the 2048 samples up to the break; pulses
//                       running: they stop, "D"; idle: "D". Ignored while a
//                       reply is still going out.
//   any command while a capture or pulses run replaces them without an answer.
//   Replies queue and go out in order.
//   reset (Reset)       whatever runs stops, nothing more goes out, idle.
//
// The bytes of commands and replies are those of link/WireContract.h.
//
// The line runs at 38400 baud 8N1: a byte is released only when its last
// stop bit would have left, kBytesPerSecond after the one before.
//
// Faults, for testing the programs' error paths:
//   silent       nothing is ever sent.
//   late-break   a break takes effect kLateBreakDelayNs after it arrives.
//   junk         every reply starts with kJunkBytes.
//   short        replies with samples stop after kShortReplySamples samples.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "link/WireContract.h"
#include "sim/Capture.h"
#include "sim/Framing.h"
#include "sim/Scene.h"

namespace ruva::sim {

enum class EFault : std::uint8_t { None, Silent, LateBreak, Junk, Short };

// "none", "silent", "late-break", "junk", "short"; anything else: nullopt.
std::optional<EFault> FaultFromName(std::string_view name);

inline constexpr std::uint8_t kStatusDone = ruva::link::StatusDone;  // "D"
inline constexpr TNanos kBytesPerSecond = 3840;                      // 38400 baud, 10 bits a byte
inline constexpr TNanos kLateBreakDelayNs = 2'000'000'000;
inline constexpr std::size_t kShortReplySamples = 1000;
inline constexpr std::array<std::uint8_t, 3> kJunkBytes = {0x15, 0x3F, 0xFF};

// Time of the line from the start of a burst of bytes to the end of its
// count-th byte.
TNanos LineTimeNs(std::size_t count);

enum class EPhase : std::uint8_t { Idle, Armed, Pulsing };

class TSimInstrument {
 public:
  explicit TSimInstrument(TScene scene, EFault fault = EFault::None);

  // Bytes that arrived at now, in order.
  void Receive(std::span<const std::uint8_t> bytes, TNanos now);
  // Runs everything due by now: ended frames, completed captures and bursts,
  // delayed breaks.
  void Advance(TNanos now);
  // Advances to now and returns the bytes that the line has sent by now.
  std::vector<std::uint8_t> TakeOutput(TNanos now);
  // The reset pulse, at now: an armed capture, running pulses, breaks still
  // waiting to take effect and a command whose frame is still open are
  // abandoned without an answer; every reply byte not yet taken with
  // TakeOutput is dropped, a reply half sent included. Idle afterwards, with
  // the line free, so the next command is served as after power-up.
  void Reset(TNanos now);

  // A purge of the line's queue: reply bytes not yet taken with TakeOutput
  // are dropped; a capture or pulses in progress go on.
  void DropPendingOutput(TNanos now);

  // The next time at which Advance or TakeOutput would change something on
  // its own; nullopt when only new input can.
  std::optional<TNanos> NextDeadline() const;

  // Off: a reply goes out whole the moment it is queued instead of at 38400
  // baud (soak runs); everything else keeps its timing. On by default.
  void SetLinePaced(bool paced) { m_linePaced = paced; }

  // A scene that changes from capture to capture: each arm of a capture
  // takes the scene of its number (from 1). Empty: the one scene throughout.
  void SetSceneSequence(std::function<TScene(int)> sequence) { m_sequence = std::move(sequence); }

  EPhase Phase() const { return m_phase; }
  bool Sending() const { return !m_replies.empty(); }
  const TScene& Scene() const { return m_scene; }

 private:
  struct TReply {
    TNanos startNs = 0;  // when its first byte starts on the line
    std::vector<std::uint8_t> bytes;
    std::size_t released = 0;
  };

  void RunFrame(const TFrame& frame);
  void RunBreak(TNanos t);
  void RunArm(const TArmCommand& arm, TNanos t);
  void RunPulse(const TPulseCommand& pulse, TNanos t);
  void Reply(std::vector<std::uint8_t> samples, bool withSamples);
  std::optional<TNanos> NextEventNs() const;
  TNanos ReplyLineNs(std::size_t count) const { return m_linePaced ? LineTimeNs(count) : 0; }

  TScene m_scene;
  std::function<TScene(int)> m_sequence;
  int m_captures = 0;
  EFault m_fault;
  TNanos m_now = 0;
  TFrameAssembler m_framer;

  EPhase m_phase = EPhase::Idle;
  TArmCommand m_arm;
  TNanos m_armNs = 0;
  std::optional<TCapturePlan> m_plan;  // armed: nullopt while no trigger can come
  std::optional<TNanos> m_pulseEndNs;  // pulsing: nullopt for continuous output
  std::deque<TNanos> m_lateBreaksNs;   // breaks waiting to take effect

  std::deque<TReply> m_replies;
  TNanos m_lineFreeNs = 0;  // when the line has sent every queued byte
  bool m_linePaced = true;
};

}  // namespace ruva::sim
