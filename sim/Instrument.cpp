/*
 * Turns received bytes into commands and commands into timed replies, on a simulated clock that
 * never goes back. Receive feeds the frame assembler; RunFrame passes an ended frame's commands to
 * the break, arm or pulse handler, which sets the phase or calls Reply. Captures and bursts finish
 * when Advance reaches their end time. Reply queues bytes with a start time, and TakeOutput
 * releases what the line would have sent by then.
 */
#include "sim/Instrument.h"

#include <algorithm>

namespace ruva::sim {
namespace {

constexpr TNanos kNsPerSecond = 1'000'000'000;

// A fine count of 1 lasts 1000 ns and each further one adds 250 ns, so 5 gives 2000 ns. Counts
// must be at least 1.
TNanos PulseCountNs(std::uint32_t count, bool coarse) {
  const TNanos n = count;
  return coarse ? n * 125'000 : (n - 1) * 250 + 1'000;
}

// How many of a reply's bytes have left the line elapsedNs after it started.
std::size_t BytesSentAfter(TNanos elapsedNs, std::size_t total, bool paced) {
  if (!paced) return elapsedNs >= 0 ? total : 0;
  if (elapsedNs <= 0) return 0;
  // At 260416 ns this gives 0 although LineTimeNs(1) is also 260416; without the correction below,
  // a caller waking exactly at NextDeadline would get no byte.
  auto sent = static_cast<std::size_t>(elapsedNs * kBytesPerSecond / kNsPerSecond);
  // LineTimeNs rounds down, so one more byte may already be complete.
  if (sent < total && LineTimeNs(sent + 1) <= elapsedNs) ++sent;
  return std::min(sent, total);
}

}  // namespace

std::optional<EFault> FaultFromName(std::string_view name) {
  if (name == "none") return EFault::None;
  if (name == "silent") return EFault::Silent;
  if (name == "late-break") return EFault::LateBreak;
  if (name == "junk") return EFault::Junk;
  if (name == "short") return EFault::Short;
  return std::nullopt;
}

TNanos LineTimeNs(std::size_t count) {
  // Multiplying first keeps rounding from adding up: 3 bytes take 781250 ns, not 3 * 260416.
  return static_cast<TNanos>(count) * kNsPerSecond / kBytesPerSecond;
}

TSimInstrument::TSimInstrument(TScene scene, EFault fault)
    : m_scene(std::move(scene)), m_fault(fault) {}

void TSimInstrument::Receive(std::span<const std::uint8_t> bytes, TNanos now) {
  Advance(now);
  for (std::uint8_t b : bytes)
    if (auto ended = m_framer.Push(b, m_now)) RunFrame(*ended);
}

std::optional<TNanos> TSimInstrument::NextEventNs() const {
  std::optional<TNanos> next = m_framer.Deadline();
  auto consider = [&next](std::optional<TNanos> t) {
    if (t && (!next || *t < *next)) next = t;
  };
  // m_plan stays set after its capture completes, so the phase decides whether it still counts.
  if (m_phase == EPhase::Armed && m_plan) consider(m_plan->doneNs);
  if (m_phase == EPhase::Pulsing) consider(m_pulseEndNs);
  if (!m_lateBreaksNs.empty()) consider(m_lateBreaksNs.front());
  return next;
}

void TSimInstrument::Advance(TNanos now) {
  // Events in time order; each runs at its own time, so a reply it queues
  // starts then and not at the end of a long Advance. An event dated before
  // the time already reached (a capture that completed while its command's
  // frame was still open) runs at that time.
  const TNanos end = std::max(m_now, now);
  for (auto t = NextEventNs(); t && *t <= end; t = NextEventNs()) {
    m_now = std::max(m_now, *t);
    // Each pass handles one event; a frame goes before a capture, burst or delayed break due at
    // the same time.
    if (auto frame = m_framer.Take(*t)) {
      RunFrame(*frame);
    } else if (m_phase == EPhase::Armed && m_plan && m_plan->doneNs <= *t) {
      m_phase = EPhase::Idle;
      Reply(CaptureSamples(m_scene, m_arm, m_armNs, *m_plan), true);
    } else if (m_phase == EPhase::Pulsing && m_pulseEndNs && *m_pulseEndNs <= *t) {
      m_phase = EPhase::Idle;
      Reply({}, false);
    } else if (!m_lateBreaksNs.empty() && m_lateBreaksNs.front() <= *t) {
      const TNanos breakNs = m_lateBreaksNs.front();
      m_lateBreaksNs.pop_front();
      RunBreak(breakNs);
    }
  }
  m_now = end;
}

std::vector<std::uint8_t> TSimInstrument::TakeOutput(TNanos now) {
  Advance(now);
  std::vector<std::uint8_t> out;
  while (!m_replies.empty()) {
    TReply& reply = m_replies.front();
    const std::size_t sent = BytesSentAfter(m_now - reply.startNs, reply.bytes.size(), m_linePaced);
    out.insert(out.end(), reply.bytes.begin() + static_cast<std::ptrdiff_t>(reply.released),
               reply.bytes.begin() + static_cast<std::ptrdiff_t>(sent));
    reply.released = sent;
    // Later replies start only after this one ends, so none of their bytes can be due.
    if (sent < reply.bytes.size()) break;
    m_replies.pop_front();
  }
  return out;
}

void TSimInstrument::Reset(TNanos now) {
  // Nothing due before now is run: it would only queue replies that the
  // reset drops anyway.
  m_now = std::max(m_now, now);
  // A new assembler forgets a half-received command, so bytes after the reset cannot join it.
  m_framer = TFrameAssembler{};
  m_phase = EPhase::Idle;
  m_plan.reset();
  m_pulseEndNs.reset();
  m_lateBreaksNs.clear();
  m_replies.clear();
  // Otherwise RunBreak would ignore breaks until the dropped replies would have ended.
  m_lineFreeNs = m_now;
}

void TSimInstrument::DropPendingOutput(TNanos now) {
  // A reply falling due by now is queued first, and so dropped with the rest.
  Advance(now);
  m_replies.clear();
  m_lineFreeNs = m_now;
}

std::optional<TNanos> TSimInstrument::NextDeadline() const {
  std::optional<TNanos> next = NextEventNs();
  if (!m_replies.empty()) {
    const TReply& reply = m_replies.front();
    const TNanos byteDone = reply.startNs + ReplyLineNs(reply.released + 1);
    if (!next || byteDone < *next) next = byteDone;
  }
  return next;
}

void TSimInstrument::RunFrame(const TFrame& frame) {
  const TNanos t = frame.lastByteNs;
  for (const TCommand& command : ParseFrame(frame)) {
    // Delayed breaks are queued in order of arrival with one fixed delay, so the front of
    // m_lateBreaksNs is the earliest, as Advance and NextEventNs assume.
    if (std::holds_alternative<TBreakCommand>(command)) {
      if (m_fault == EFault::LateBreak)
        m_lateBreaksNs.push_back(t + kLateBreakDelayNs);
      else
        RunBreak(t);
    } else if (const auto* arm = std::get_if<TArmCommand>(&command)) {
      RunArm(*arm, t);
    } else if (const auto* pulse = std::get_if<TPulseCommand>(&command)) {
      RunPulse(*pulse, t);
    }
  }
}

void TSimInstrument::RunBreak(TNanos t) {
  // The firmware is busy sending and does not read the line.
  if (m_lineFreeNs > m_now) return;
  const EPhase phase = m_phase;
  m_phase = EPhase::Idle;
  if (phase == EPhase::Armed)
    Reply(HistorySamples(m_scene, m_arm, m_armNs, t), true);
  else
    Reply({}, false);
}

void TSimInstrument::RunArm(const TArmCommand& arm, TNanos t) {
  if (arm.mode >= link::kModeBinaryCounter) {
    m_phase = EPhase::Idle;
    Reply(TestPattern(arm.mode), true);
    return;
  }
  m_phase = EPhase::Armed;
  m_arm = arm;
  m_armNs = t;
  // The scene must change before PlanCapture, since the plan and the samples taken later both come
  // from m_scene.
  if (m_sequence) m_scene = m_sequence(++m_captures);
  m_plan = PlanCapture(m_scene, arm, t);
}

void TSimInstrument::RunPulse(const TPulseCommand& pulse, TNanos t) {
  m_phase = EPhase::Pulsing;
  m_pulseEndNs.reset();
  if (link::PulseModeIsBurst(pulse.mode)) {
    const bool coarse = link::PulseModeIsCoarse(pulse.mode);
    const TNanos period = PulseCountNs(pulse.countTi, coarse) + PulseCountNs(pulse.countTp, coarse);
    // A fine burst of 10 with counts 1 and 5 lasts 10 * (1000 + 2000) = 30000 ns. That is over
    // before the 20 ms gap ends the frame, so Advance queues the answer as soon as the command is
    // recognised.
    m_pulseEndNs = t + static_cast<TNanos>(pulse.burstCount) * period;
  }
}

void TSimInstrument::Reply(std::vector<std::uint8_t> samples, bool withSamples) {
  if (m_fault == EFault::Silent) return;
  TReply reply;
  if (m_fault == EFault::Junk) reply.bytes.assign(kJunkBytes.begin(), kJunkBytes.end());
  reply.bytes.push_back(kStatusDone);
  if (withSamples) {
    if (m_fault == EFault::Short && samples.size() > kShortReplySamples)
      samples.resize(kShortReplySamples);
    reply.bytes.insert(reply.bytes.end(), samples.begin(), samples.end());
  }
  reply.startNs = std::max(m_now, m_lineFreeNs);
  // "D" and 2048 samples are 2049 bytes, which keep a paced line busy for 533593750 ns.
  m_lineFreeNs = reply.startNs + ReplyLineNs(reply.bytes.size());
  m_replies.push_back(std::move(reply));
}

}  // namespace ruva::sim
