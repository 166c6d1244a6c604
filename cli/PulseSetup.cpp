#include "cli/PulseSetup.h"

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

bool TPulseSession::Enter(EValueField f, const std::string& text) {
  if (!Enabled(f)) return false;
  WriteText(f, text);
  if (f == EValueField::TI || f == EValueField::TP)
    pg::RunChangeRule(State, *this, f, /*testGuard=*/false);
  pg::RefreshFields(State, *this);
  return true;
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
  pg::TPulseGenState s = State;
  s.ModeByte = pg::StartModeByte(s, burst);
  return pg::StartCommandBytes(s);
}

}  // namespace ruva::cli
