#pragma once
// The pulse timing model: five linked quantities (Ti, Tp in us, Pw in %, Per
// in us, Frq in Hz; Per = Ti + Tp, Pw = 100 Ti / Per, Frq = 1e6 / Per), the
// timer counts that make the two times, the change rule of each value field
// under the checked lock, and the write-back of the fields.
//
// Timer ranges: 1 makes (N - 1) / 4 + 1 us per count N, 2 makes N x 125 us;
// counts are 1..65535 and both phases share a range, range 1 winning when
// both times fit it. A time without a count leaves its field yellow, keeps the
// previous count and sets SettingsInvalid, which refuses START.
//
// Every formula runs in long double left to right as written and is rounded to
// the 48-bit real (Round48) where a result is stored or handed on.

#include <cstdint>
#include <string>

#include "pulsegen/PulseGenState.h"
#include "pulsegen/PulseView.h"

namespace ruva::pulsegen {

inline constexpr TReal kMaxPeriodUs = 16383750;  // 2 x 65535 x 125
inline constexpr TReal kMaxFrequencyHz = 500000;
inline constexpr TReal kMinFrequencyHz = 1000000.0L / 16776960;  // 65535 x 256 us

// Stores x as the time (if positive and storable) and computes its range-1 and
// range-2 candidate counts; both are 0 when x has no count in that range (or
// when x is not positive: then the time keeps its old value).
void SetTi(TPulseGenState& s, TReal x);
// The same for Tp, after colouring EditTP (window colour if enabled, else silver).
void SetTp(TPulseGenState& s, IPulseView& v, TReal x);

// Chooses the range, takes its counts, marks times without a count yellow.
void SelectTimerRange(TPulseGenState& s, IPulseView& v);

// Recompute one quantity and write its field with three decimals; nothing
// while the field is disabled.
void ShowTi(TPulseGenState& s, IPulseView& v);
void ShowTp(TPulseGenState& s, IPulseView& v);
void ShowPer(TPulseGenState& s, IPulseView& v);
void ShowPw(TPulseGenState& s, IPulseView& v);
void ShowFrq(TPulseGenState& s, IPulseView& v);

// Enables and colours the five value fields from the checked lock; the period
// lock locks the frequency too.
void ApplyLocks(IPulseView& v);

// SelectTimerRange, ApplyLocks and the five Show operations, in that order.
void RefreshFields(TPulseGenState& s, IPulseView& v);

// The change rule of a field: reads its text and updates the quantities under
// the checked lock. With testGuard, nothing happens while the field's change
// guard is 0 (the program is writing it); Enter runs it without the test.
void RunChangeRule(TPulseGenState& s, IPulseView& v, EValueField f, bool testGuard = true);

std::uint8_t& ChangeGuard(TPulseGenState& s, EValueField f);

// A value with exactly three decimals, rounded; "-" before negative values.
std::string FormatFixed3(TReal x);

}  // namespace ruva::pulsegen
