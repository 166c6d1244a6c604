/*
 * Runs the pulse generator's timing model without a window: the session owns the model's state and
 * is also the view whose texts, colours and locks the model works on. Enter lets the change rule
 * work on a text, turns the resulting colour and START state into an outcome, then refreshes the
 * fields. RefusalText reads the counts in that state, so call it before another entry changes
 * them. StartCommand builds its bytes from the same state.
 */
#include "cli/PulseSetup.h"

#include <cstdio>

#include "pulsegen/NumberSyntax.h"
#include "pulsegen/StartCommand.h"
#include "pulsegen/StartupState.h"
#include "pulsegen/TimingModel.h"

namespace ruva::cli {

namespace pg = ruva::pulsegen;

TPulseSession::TPulseSession() {
  pg::TPulseGenState& s = State;
  pg::SetStartupValues(s);
  pg::SetTi(s, 500);
  pg::SetTp(s, *this, 500);
  pg::RefreshFields(s, *this);
  Lock(ELock::PW);
}

void TPulseSession::WriteText(EValueField f, const std::string& text) {
  m_text[Index(f)] = text;
  // The field's change event; its guard keeps it quiet while the model writes.
  pg::RunChangeRule(State, *this, f);
}

void TPulseSession::Lock(ELock lock) {
  m_lock = lock;
  pg::ApplyLocks(*this);
}

TPulseSession::EOutcome TPulseSession::Enter(EValueField f, const std::string& text) {
  if (!Enabled(f)) return EOutcome::Locked;
  WriteText(f, text);
  if (f == EValueField::TI || f == EValueField::TP)
    pg::RunChangeRule(State, *this, f, /*testGuard=*/false);
  // Read the marks before the refresh clears them.
  EOutcome outcome = EOutcome::Taken;
  // Red is tested first, so a bad text is reported as such even if START was already refused. A
  // yellow time is not an OutOfLimits case: it goes on to the START test, which yields NoCount
  // when START is refused.
  if (Color(f) == EFieldColor::Red)
    outcome = EOutcome::NotANumber;
  else if (Color(f) == EFieldColor::Yellow && f != EValueField::TI && f != EValueField::TP)
    outcome = EOutcome::OutOfLimits;
  else if (StartRefused())
    outcome = EOutcome::NoCount;
  pg::RefreshFields(State, *this);
  return outcome;
}

std::string TPulseSession::RefusalText(EValueField entered, EOutcome outcome) const {
  using EF = EValueField;
  switch (outcome) {
    case EOutcome::Taken:
      return {};
    case EOutcome::Locked:
      return "the field is locked (--lock)";
    case EOutcome::NotANumber:
      return "not a number";
    case EOutcome::OutOfLimits: {
      char text[128];
      if (entered == EF::PW) return "the duty cycle must lie between 0 and 100 %, both excluded";
      if (entered == EF::PER)
        std::snprintf(text, sizeof text, "the period must be more than 0 and at most %.0Lf us",
                      pg::kMaxPeriodUs);
      else
        std::snprintf(text, sizeof text, "the frequency must lie between %.7Lf Hz and %.0Lf kHz",
                      pg::kMinFrequencyHz, pg::kMaxFrequencyHz / 1000);
      return text;
    }
    case EOutcome::NoCount:
      break;
  }
  // A time with no count in either range, else the two need different ones.
  const bool tiNone = State.FineCountTi == 0 && State.CoarseCountTi == 0;
  const bool tpNone = State.FineCountTp == 0 && State.CoarseCountTp == 0;
  if (tiNone || tpNone) {
    const EF field = tiNone ? EF::TI : EF::TP;
    // What counts 1..65535 make in the two ranges.
    char ranges[128];
    // With a largest count of 65535 the fine range ends at 65534 / 4 + 1 = 16384.5 us and the
    // coarse one at 65535 * 125 = 8191875 us.
    std::snprintf(ranges, sizeof ranges,
                  "1 to %.1f us in 0.25 us steps or 125 to %ld us in 125 us steps",
                  (pg::kMaxCount - 1) / 4.0 + 1, static_cast<long>(pg::kMaxCount) * 125);
    return std::string(field == EF::TI ? "the high time" : "the low time") +
           (field == entered ? "" : " that this gives") +
           " has no timer count: the generator makes " + ranges;
  }
  // Here both times have a count, but not in the same range: 20000 us high is past the fine limit
  // yet makes 160 steps of 125 us, while 10 us low exists only in the fine range.
  const bool tiFine = State.FineCountTi != 0;
  return std::string("the high time fits only ") + (tiFine ? "0.25 us" : "125 us") +
         " steps and the low time only " + (tiFine ? "125 us" : "0.25 us") +
         " steps; both phases share one range";
}

TPulseSession::EFieldColor TPulseSession::EnterBurstCount(const std::string& text) {
  const auto n = pg::ParseCountText(text);
  if (!n) return EFieldColor::Red;
  if (*n < 1 || *n > pg::kMaxCount) return EFieldColor::Yellow;
  State.BurstCount = *n;
  return EFieldColor::Window;
}

std::optional<ruva::link::TCommandBytes> TPulseSession::StartCommand(bool burst) const {
  if (StartRefused()) return std::nullopt;
  // The mode byte goes into a copy, so asking for the command leaves the session's state
  // unchanged.
  pg::TPulseGenState s = State;
  s.ModeByte = pg::StartModeByte(s, burst);
  return pg::StartCommandBytes(s);
}

}  // namespace ruva::cli
