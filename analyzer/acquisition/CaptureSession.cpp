#include "analyzer/acquisition/CaptureSession.h"

#include <cstdio>

#include "analyzer/acquisition/Reception.h"
#include "link/InstrumentLink.h"
#include "link/WireContract.h"

namespace ruva::analyzer {

using ruva::link::StatusDone;

TCaptureSession::TCaptureSession(TAnalyzerState& s, ruva::link::ISerialPort& port,
                                 ruva::link::TTickCounter& ticks, TCaptureHooks hooks)
    : m_s(s), m_port(port), m_ticks(ticks), m_hooks(std::move(hooks)) {}

bool TCaptureSession::Arm(std::uint8_t mode) {
  if (!m_port.IsOpen()) return false;
  // Bytes from before (a flood, the tail of a reply that was given up) would
  // otherwise be taken for the status byte and the samples of this capture.
  m_lost = false;
  m_port.DropInput();
  m_s.ReceiveIndex = -1;
  m_s.StatusByte = ruva::link::StatusBlank;
  m_s.BufferFull = 0;
  const auto frame = ruva::link::ArmFrame({.triggerValue = m_s.TriggerValue,
                                           .triggerMask = m_s.TriggerMask,
                                           .clockDivider = m_s.ClockDivider,
                                           .clockRange = m_s.ClockRange,
                                           .preTriggerCode = m_s.PreTriggerCode,
                                           .mode = mode});
  for (std::uint8_t b : frame) m_port.Send(&b, 1);
  // Out on the line before the wait, so that a reset nested in it (whose flush
  // empties the queues) cannot drop the command.
  m_port.WriteOut();
  // A device that went away during the sends has ended this capture already.
  m_s.Acquiring = m_lost ? 0 : 1;
  return !m_lost;
}

ECaptureEnd TCaptureSession::Wait(int limitTicks, const std::function<bool()>& stop) {
  auto& pump = m_ticks.Pump();
  auto stopped = [&] { return stop && stop(); };
  auto waiting = [&] { return m_s.Acquiring == 1 && m_s.BufferFull == 0 && !stopped(); };
  if (limitTicks == kNoLimit) {
    // Blocks until the next event (a receive chunk, a click, a tick) and tests
    // again after it; nothing spins while the instrument waits for its trigger.
    while (waiting() && !pump.Quitting()) {
      pump.WaitForEvents();
      if (m_hooks.onPass) m_hooks.onPass();
    }
  } else {
    m_ticks.TimedWait(limitTicks, [&] {
      if (m_hooks.onPass) m_hooks.onPass();
      return !waiting();
    });
  }
  if (pump.Quitting()) return ECaptureEnd::Quitting;
  if (m_s.BufferFull == 1)
    return m_s.StatusByte == StatusDone ? ECaptureEnd::Complete : ECaptureEnd::NotDone;
  if (stopped()) return ECaptureEnd::Stopped;
  if (m_s.Acquiring == 0) return ECaptureEnd::Ended;
  return ECaptureEnd::TimedOut;
}

EBreakEnd TCaptureSession::Break() {
  const std::uint8_t brk = ruva::link::BreakByte;
  m_port.Send(&brk, 1);
  m_port.WriteOut();
  if (m_hooks.onBreakSent) m_hooks.onBreakSent();
  m_ticks.TimedWait(ruva::link::AnswerTicks(ruva::link::kCaptureBreakTicks, m_port),
                    [this] { return m_s.StatusByte == StatusDone || m_lost; });
  if (m_ticks.Pump().Quitting()) return EBreakEnd::Quitting;
  if (m_s.StatusByte == StatusDone) return EBreakEnd::Answered;
  m_s.Acquiring = 0;
  Reset();
  return EBreakEnd::Reset;
}

EBreakEnd TCaptureSession::Stop() {
  if (m_s.BufferFull == 1) return EBreakEnd::Answered;
  if (m_s.StatusByte != StatusDone) return Break();
  // "D" came, so a break byte would only land among the samples.
  m_s.Acquiring = 0;
  Reset();
  return EBreakEnd::Reset;
}

void TCaptureSession::Reset() {
  if (m_hooks.reset)
    m_hooks.reset();
  else
    ruva::link::ResetPulse(m_port, m_ticks, /*flushFirst=*/true);
}

void TCaptureSession::Receive(const std::uint8_t* data, int count) {
  ReceiveBytes(m_s, data, count);
}

void TCaptureSession::Lost() {
  m_lost = true;
  m_s.Acquiring = 0;
}

bool TCaptureSession::ShortReply() const {
  return m_s.StatusByte == StatusDone && m_s.ReceiveIndex >= 0 && m_s.ReceiveIndex < kSampleCount;
}

std::string TCaptureSession::ReplyNote() const {
  char text[96];
  if (m_s.BufferFull == 1 && m_s.StatusByte != StatusDone) {
    std::snprintf(text, sizeof text, "the instrument answered 0x%02X instead of D",
                  static_cast<unsigned>(m_s.StatusByte));
    return text;
  }
  if (ShortReply()) {
    std::snprintf(text, sizeof text, "the instrument stopped after %d of %d samples",
                  static_cast<int>(m_s.ReceiveIndex), kSampleCount);
    return text;
  }
  return {};
}

}  // namespace ruva::analyzer
