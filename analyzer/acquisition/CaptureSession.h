#pragma once
// One capture on the instrument link: arm, wait, receive, break, reset. The
// analyzer window and ruva-cli both take their captures through it; what each
// shows around it (LED, buttons, progress line) comes in through the hooks.
//
//   Arm      drops what is still waiting in the receive queue (so that the
//            answer is never taken from older bytes), clears the reception
//            state, sends the seven arm bytes, Acquiring := 1.
//   Wait     lets events run until the 2048th sample is in, Acquiring is
//            cleared (a reset, the device going away), the caller's stop
//            condition holds, the optional limit has passed or the program
//            ends. No limit by default: a trigger may take hours.
//   Break    the break byte, then up to 12 ticks for "D"; without it
//            Acquiring := 0 and the instrument is reset.
//   Stop     for a caller without a BREAK button: the break before "D",
//            a reset after it (the samples stopped coming).
//
// Every wait may nest inside another (BREAK inside the capture wait, a test
// pattern armed inside it): the session keeps no state of its own per wait.

#include <cstdint>
#include <functional>
#include <string>

#include "analyzer/acquisition/AnalyzerState.h"
#include "link/SerialPort.h"
#include "link/TickCounter.h"

namespace ruva::analyzer {

enum class ECaptureEnd : std::uint8_t {
  Complete,  // "D" and the 2048 samples
  NotDone,   // 2048 bytes behind a first byte other than "D"
  Ended,     // Acquiring was cleared: a reset, or the device went away
  Stopped,   // the caller's stop condition
  TimedOut,  // the limit passed first
  Quitting,  // the program is ending
};

enum class EBreakEnd : std::uint8_t {
  Answered,  // "D" came (or had come)
  Reset,     // no "D": the instrument was reset
  Quitting,
};

struct TCaptureHooks {
  std::function<void()> onPass;       // after every pass of the capture wait
  std::function<void()> onBreakSent;  // the break byte has gone out
  std::function<void()> reset;        // the program's reset; default: the bare reset pulse
};

inline constexpr int kNoLimit = -1;
// Samples that stop for this long after "D" have stopped for good: at 38400
// baud the whole reply takes about 0.53 s.
inline constexpr int kReplyStallMs = 1000;

class TCaptureSession {
 public:
  TCaptureSession(TAnalyzerState& s, ruva::link::ISerialPort& port, ruva::link::TTickCounter& ticks,
                  TCaptureHooks hooks = {});

  // False when the port is closed (nothing is sent) or went away during the
  // sends (the capture has ended already).
  bool Arm(std::uint8_t mode);
  ECaptureEnd Wait(int limitTicks = kNoLimit, const std::function<bool()>& stop = {});
  EBreakEnd Break();
  EBreakEnd Stop();

  // The receive event and the loss of the device, from the port.
  void Receive(const std::uint8_t* data, int count);
  void Lost();
  bool IsLost() const { return m_lost; }

  // "D" came and the samples have not all arrived (yet).
  bool ShortReply() const;
  // What went wrong with the reply, in words for the user: "the instrument
  // answered 0x15 instead of D" once 2048 bytes followed another first byte,
  // "the instrument stopped after N of 2048 samples" for a short reply, else
  // empty.
  std::string ReplyNote() const;

 private:
  void Reset();

  TAnalyzerState& m_s;
  ruva::link::ISerialPort& m_port;
  ruva::link::TTickCounter& m_ticks;
  TCaptureHooks m_hooks;
  bool m_lost = false;
};

}  // namespace ruva::analyzer
