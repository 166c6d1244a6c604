/*
 * Turns the text of one value field into a consistent pulse and writes the result back.
 * RunChangeRule parses the text, the field's rule updates the quantities that the checked lock
 * leaves free, SetTi and SetTp derive candidate counts for both ranges, and SelectTimerRange
 * settles on one range. RefreshFields carries the outcome to the fields through WriteField. The
 * view's colours serve as state too: a red time stops the range selection.
 */
#include "pulsegen/TimingModel.h"

#include <charconv>
#include <cmath>

#include "pulsegen/NumberSyntax.h"

namespace ruva::pulsegen {

namespace {

using EF = EValueField;

constexpr TReal kFineStepUs = 0.25L;
constexpr TReal kCoarseStepUs = 125;

// A stored whole number as a count: 1..65535, else 0.
std::int32_t CountOrZero(TReal whole) {
  const TReal n = std::nearbyint(whole);
  return n > 0 && n <= kMaxCount ? static_cast<std::int32_t>(n) : 0;
}

// For 500 us, range 1 gives q = 2000, y = 500 and count 499 x 4 + 1 = 1997, while range 2 gives q
// = 4 and count 4. For 60 us, range 2 gets q = 0 and so no count.
void SetTime(TReal x, TReal& time, std::int32_t& fine, std::int32_t& coarse) {
  fine = 0;
  coarse = 0;
  // The negated test also rejects NaN. Both counts are already 0 here, so a rejected time keeps no
  // stale candidates.
  if (!(x > 0) || !std::isfinite(x)) return;
  time = x;
  // x rounded to a multiple of 0.25 us, halves up; count 1 is 1 us.
  if (const auto q = Trunc32((x + kFineStepUs / 2) / kFineStepUs)) {
    const TReal y = Round48(*q * kFineStepUs);
    fine = CountOrZero(Round48((y - 1) * 4 + 1));
  }
  if (const auto q = Trunc32((time + kCoarseStepUs / 2) / kCoarseStepUs)) {
    const TReal z = Round48(*q * kCoarseStepUs);
    coarse = CountOrZero(Round48(z / kCoarseStepUs));
  }
}

// The inverse of SetTime's counting: 1997 in range 1 gives 1996 / 4 + 1 = 500 us. TReal{4} keeps
// the quarters that integer division would drop.
TReal TimeOfCount(std::uint8_t range, std::int32_t count) {
  return Round48(range == 2 ? count * kCoarseStepUs : (count - 1) / TReal{4} + 1);
}

EFieldColor EnabledColor(const IPulseView& v, EF f) {
  return v.Enabled(f) ? EFieldColor::Window : EFieldColor::Silver;
}

void WriteField(TPulseGenState& s, IPulseView& v, EF f, TReal value) {
  // Writing the text can trigger the field's change handler; with the guard at 0, RunChangeRule
  // does not take the rounded text as a new entry.
  std::uint8_t& guard = ChangeGuard(s, f);
  guard = 0;
  v.WriteText(f, FormatFixed3(value));
  guard = 1;
}

bool Says(const IPulseView& v, ECaption c, const char* text) { return v.Caption(c) == text; }

// The field's text as a stored number in the field's unit converted to the
// quantity's (ms -> us, kHz -> Hz); nothing if the text is not a number.
std::optional<TReal> ReadField(const IPulseView& v, EF f) {
  const auto parsed = ParseValueText(v.Text(f));
  if (!parsed) return std::nullopt;
  TReal x = Round48(*parsed);
  const bool thousand = (f == EF::TI && Says(v, ECaption::PanelTIunits, "ms")) ||
                        (f == EF::TP && Says(v, ECaption::PanelTPunits, "ms")) ||
                        (f == EF::PER && Says(v, ECaption::LabelPERunits, "ms")) ||
                        (f == EF::FRQ && Says(v, ECaption::LabelFRQunits, "kHz"));
  if (thousand) x = Round48(x * 1000);
  return x;
}

// After a new period, under the lock (EditPER and EditFRQ share this).
void FollowPeriod(TPulseGenState& s, IPulseView& v) {
  // Where Tp is the rest of the period, it can turn negative: Ti locked at 500 with a period of
  // 400 gives -100. SetTime then leaves both counts 0, and SelectTimerRange refuses the time.
  switch (v.CheckedLock()) {
    case ELock::TI:
      SetTp(s, v, Round48(s.Per - s.Ti));
      break;
    case ELock::TP:
      SetTi(s, Round48(s.Per - s.Tp));
      break;
    case ELock::PW:
      SetTi(s, Round48(s.Per * s.Pw / 100));
      SetTp(s, v, Round48(s.Per - s.Ti));
      break;
    default:
      break;
  }
}

void TiRule(TPulseGenState& s, IPulseView& v, TReal x) {
  v.SetColor(EF::TI, EFieldColor::Window);
  SetTi(s, x);
  // Solves the duty cycle for Tp: at 25 % and Ti = 500 the factor is 100 / 25 - 1 = 3, so Tp =
  // 1500.
  if (v.CheckedLock() == ELock::PW) SetTp(s, v, Round48(s.Ti * (100 / s.Pw - 1)));
  if (v.CheckedLock() == ELock::PER) SetTp(s, v, Round48(s.Per - s.Ti));
  SelectTimerRange(s, v);
}

void TpRule(TPulseGenState& s, IPulseView& v, TReal x) {
  v.SetColor(EF::TP, EFieldColor::Window);
  SetTp(s, v, x);
  if (v.CheckedLock() == ELock::PW) SetTi(s, Round48(s.Tp / (100 / s.Pw - 1)));
  if (v.CheckedLock() == ELock::PER) SetTi(s, Round48(s.Per - s.Tp));
  SelectTimerRange(s, v);
}

void PwRule(TPulseGenState& s, IPulseView& v, TReal x) {
  // Both ends are excluded, since 0 or 100 would put a zero divisor into the formulas below and
  // leave one phase without time.
  if (x > 0 && x < 100) {
    v.SetColor(EF::PW, EFieldColor::Window);
    s.Pw = x;
    switch (v.CheckedLock()) {
      case ELock::TI:
        SetTp(s, v, Round48(100 * s.Ti / s.Pw - s.Ti));
        break;
      case ELock::TP:
        SetTi(s, Round48(s.Tp * s.Pw / (100 - s.Pw)));
        break;
      case ELock::PER:
        // A period of 1000 us at 25 % splits into 250 and 750 us.
        SetTi(s, Round48(s.Per * s.Pw / 100));
        SetTp(s, v, Round48(s.Per - s.Ti));
        break;
      default:
        break;
    }
  } else {
    v.SetColor(EF::PW, EFieldColor::Yellow);
  }
  SelectTimerRange(s, v);  // also after a rejected duty cycle
}

void PerRule(TPulseGenState& s, IPulseView& v, TReal x) {
  if (!(x > 0 && x <= kMaxPeriodUs)) return v.SetColor(EF::PER, EFieldColor::Yellow);
  v.SetColor(EF::PER, EFieldColor::Window);
  s.Per = x;
  FollowPeriod(s, v);
  SelectTimerRange(s, v);
}

void FrqRule(TPulseGenState& s, IPulseView& v, TReal x) {
  if (!(x >= kMinFrequencyHz && x <= kMaxFrequencyHz))
    return v.SetColor(EF::FRQ, EFieldColor::Yellow);
  v.SetColor(EF::FRQ, EFieldColor::Window);
  s.Frq = x;
  // The upper limit of 500000 Hz gives a period of 2 us, at 50 % two phases of 1 us, which is the
  // time of count 1 in range 1.
  s.Per = Round48(1000000 / s.Frq);
  FollowPeriod(s, v);
  SelectTimerRange(s, v);
}

}  // namespace

void SetTi(TPulseGenState& s, TReal x) { SetTime(x, s.Ti, s.FineCountTi, s.CoarseCountTi); }

void SetTp(TPulseGenState& s, IPulseView& v, TReal x) {
  v.SetColor(EF::TP, EnabledColor(v, EF::TP));
  SetTime(x, s.Tp, s.FineCountTp, s.CoarseCountTp);
}

void SelectTimerRange(TPulseGenState& s, IPulseView& v) {
  // Earlier refusals are forgotten first; refuse below sets the flag and disables START again if a
  // time still has no count.
  s.SettingsInvalid = 0;
  if (!v.StartEnabled() && s.Running == 0) v.SetStartEnabled(true);
  s.PrevCountTi = s.CountTi;
  s.PrevCountTp = s.CountTp;
  // A red time has no readable number, so the range and the counts in use stay as they are.
  if (v.Color(EF::TI) == EFieldColor::Red || v.Color(EF::TP) == EFieldColor::Red) return;
  v.SetColor(EF::TI, EnabledColor(v, EF::TI));
  v.SetColor(EF::TP, EnabledColor(v, EF::TP));
  // Range 1 is tested last and so wins. For 500 and 20000 us only range 2 has both counts, 4 and
  // 160. For 10 and 20000 us neither range has both: the old range stays and one of the times is
  // refused.
  if (s.CoarseCountTi > 0 && s.CoarseCountTp > 0) s.TimerRange = 2;
  if (s.FineCountTi > 0 && s.FineCountTp > 0) s.TimerRange = 1;
  const bool coarse = s.TimerRange == 2;
  v.SetCaption(ECaption::Label1, coarse ? "**" : "*");
  s.CountTi = coarse ? s.CoarseCountTi : s.FineCountTi;
  s.CountTp = coarse ? s.CoarseCountTp : s.FineCountTp;
  // The times become what the counts can make, so an entry of 500.1 us turns into 500.
  s.Ti = TimeOfCount(s.TimerRange, s.CountTi);
  s.Tp = TimeOfCount(s.TimerRange, s.CountTp);
  auto refuse = [&](EF f, std::int32_t& count, std::int32_t prev) {
    v.SetColor(f, EFieldColor::Yellow);
    count = prev;
    if (v.StartEnabled()) v.SetStartEnabled(false);
    s.SettingsInvalid = 1;
  };
  if (s.CountTi == 0) refuse(EF::TI, s.CountTi, s.PrevCountTi);
  if (s.CountTp == 0) refuse(EF::TP, s.CountTp, s.PrevCountTp);
}

void ShowTi(TPulseGenState& s, IPulseView& v) {
  if (!v.Enabled(EF::TI)) return;
  s.Ti = TimeOfCount(s.TimerRange, s.CountTi);
  WriteField(s, v, EF::TI, Says(v, ECaption::PanelTIunits, "ms") ? s.Ti / 1000 : s.Ti);
}

void ShowTp(TPulseGenState& s, IPulseView& v) {
  if (!v.Enabled(EF::TP)) return;
  s.Tp = TimeOfCount(s.TimerRange, s.CountTp);
  WriteField(s, v, EF::TP, Says(v, ECaption::PanelTPunits, "ms") ? s.Tp / 1000 : s.Tp);
}

void ShowPer(TPulseGenState& s, IPulseView& v) {
  if (!v.Enabled(EF::PER)) return;
  s.Per = Round48(s.Ti + s.Tp);
  const bool coarse = s.TimerRange == 2;
  // Caption and number have to change together, because ReadField scales the next entry by the
  // caption.
  v.SetCaption(ECaption::LabelPERunits, coarse ? "ms" : "us");
  WriteField(s, v, EF::PER, coarse ? s.Per / 1000 : s.Per);
}

void ShowPw(TPulseGenState& s, IPulseView& v) {
  // Zero times would divide by 0. With 250 and 750 us the result is 100 / (1000 / 250) = 25 %.
  if (!v.Enabled(EF::PW) || !(s.Ti > 0 && s.Tp > 0)) return;
  s.Pw = Round48(100 / ((s.Ti + s.Tp) / s.Ti));
  WriteField(s, v, EF::PW, s.Pw);
}

void ShowFrq(TPulseGenState& s, IPulseView& v) {
  if (!v.Enabled(EF::FRQ) || !(s.Ti > 0 && s.Tp > 0)) return;
  s.Frq = Round48(1000000 / (s.Ti + s.Tp));
  // Two phases of 40 us make 12500 Hz, which is written as 12.500 under kHz.
  const bool kilo = s.Frq >= 10000;
  v.SetCaption(ECaption::LabelFRQunits, kilo ? "kHz" : "Hz");
  WriteField(s, v, EF::FRQ, kilo ? s.Frq / 1000 : s.Frq);
}

void ApplyLocks(IPulseView& v) {
  const ELock lock = v.CheckedLock();
  auto locked = [lock](EF f) {
    switch (f) {
      case EF::TI:
        return lock == ELock::TI;
      case EF::TP:
        return lock == ELock::TP;
      case EF::PW:
        return lock == ELock::PW;
      case EF::PER:
      case EF::FRQ:
        return lock == ELock::PER;
    }
    return false;
  };
  for (EF f : kValueFields) v.SetEnabled(f, !locked(f));
  for (EF f : kValueFields) v.SetColor(f, locked(f) ? EFieldColor::Silver : EFieldColor::Window);
}

void RefreshFields(TPulseGenState& s, IPulseView& v) {
  // The order matters: the range settles the times, the locks decide which fields the Show calls
  // may write, and Ti and Tp precede the three values computed from them.
  SelectTimerRange(s, v);
  ApplyLocks(v);
  ShowTi(s, v);
  ShowTp(s, v);
  ShowPer(s, v);
  ShowPw(s, v);
  ShowFrq(s, v);
}

void RunChangeRule(TPulseGenState& s, IPulseView& v, EValueField f, bool testGuard) {
  if (testGuard && ChangeGuard(s, f) == 0) return;
  const auto x = ReadField(v, f);
  if (!x) return v.SetColor(f, EFieldColor::Red);
  switch (f) {
    case EF::TI:
      return TiRule(s, v, *x);
    case EF::TP:
      return TpRule(s, v, *x);
    case EF::PW:
      return PwRule(s, v, *x);
    case EF::PER:
      return PerRule(s, v, *x);
    case EF::FRQ:
      return FrqRule(s, v, *x);
  }
}

std::uint8_t& ChangeGuard(TPulseGenState& s, EValueField f) {
  switch (f) {
    case EF::TI:
      return s.ChangeGuardTI;
    case EF::TP:
      return s.ChangeGuardTP;
    case EF::PW:
      return s.ChangeGuardPW;
    case EF::PER:
      return s.ChangeGuardPER;
    case EF::FRQ:
      break;
  }
  return s.ChangeGuardFRQ;
}

std::string FormatFixed3(TReal x) {
  char buf[128];
  // to_chars ignores the locale, so the decimal sign is a point: 500 becomes 500.000.
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 3);
  if (r.ec != std::errc{}) return std::isinf(x) ? (x < 0 ? "-INF" : "INF") : "NAN";
  return std::string(buf, r.ptr);
}

}  // namespace ruva::pulsegen
