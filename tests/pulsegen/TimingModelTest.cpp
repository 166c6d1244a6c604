/*
 * Drives the timing model through a fake view, without a window. Entering a text makes the view
 * call the change rule, which parses it, updates times and counts, selects the timer range and
 * colours the fields; RefreshFields then writes the resulting values back. The tests compare the
 * shared state with the view after each step. Which field may be entered and which value is held
 * depends on the lock, so a test sets the lock before it types.
 */
#include <gtest/gtest.h>

#include "pulsegen/FakeView.h"
#include "pulsegen/StartupState.h"
#include "pulsegen/TimingModel.h"

namespace ruva::pulsegen {
namespace {

using EF = EValueField;
using test::TFakeView;

// The model as start-up leaves it: 500 us / 500 us, range 1, Pw locked.
struct TModelRig {
  TPulseGenState s;
  TFakeView v;

  // The change handler is connected first, so the writes made by RefreshFields already pass
  // through the change rule, as they do later. The times must be set before the refresh, which
  // shows them.
  TModelRig() {
    v.onChange = [this](EF f) { RunChangeRule(s, v, f); };
    SetStartupValues(s);
    SetTi(s, 500);
    SetTp(s, v, 500);
    RefreshFields(s, v);
    Lock(ELock::PW);
  }
  // The handler captures this, so a copy would keep driving the state of the original.
  TModelRig(const TModelRig&) = delete;
  // Setting the lock in the view changes nothing by itself; ApplyLocks turns it into enabled
  // fields and colours.
  void Lock(ELock l) {
    v.lock = l;
    ApplyLocks(v);
  }
  // The user types (or pastes) the whole text; the change rule runs.
  void Enter(EF f, const std::string& text) { v.WriteText(f, text); }
  std::string Text(EF f) { return v.Text(f); }
};

class TimingModel : public ::testing::Test, public TModelRig {};

TEST_F(TimingModel, SingleConversionsToFineAndCoarseCounts) {
  struct TCase {
    TReal us;
    std::int32_t fine, coarse;
  } cases[] = {
      {0.874L, 0, 0},      {0.875L, 1, 0},         {1.1L, 1, 0},       {1.125L, 2, 0},
      {62.5L, 247, 1},     {187.5L, 747, 2},       {300, 1197, 2},     {16384.5L, 65535, 131},
      {16384.75L, 0, 131}, {8191937.4L, 0, 65535}, {8191937.5L, 0, 0}, {0, 0, 0},
      {-5, 0, 0},          {6e8L, 0, 0},           {1e30L, 0, 0},
  };
  for (const auto& c : cases) {
    TPulseGenState t;
    // The input is rounded first, since the boundary cases must hold for values in the model's own
    // precision.
    SetTi(t, Round48(c.us));
    EXPECT_EQ(t.FineCountTi, c.fine) << static_cast<double>(c.us);
    EXPECT_EQ(t.CoarseCountTi, c.coarse) << static_cast<double>(c.us);
    SetTp(t, v, Round48(c.us));
    EXPECT_EQ(t.FineCountTp, c.fine) << static_cast<double>(c.us);
    EXPECT_EQ(t.CoarseCountTp, c.coarse) << static_cast<double>(c.us);
  }
}

// Called directly, SetTi leaves the time alone and clears both counts. The text entry path goes on
// to change Ti, as a later test shows.
TEST_F(TimingModel, ANonPositiveTimeKeepsTheOldValueAndHasNoCount) {
  SetTi(s, 0);
  EXPECT_EQ(s.Ti, 500);
  EXPECT_EQ(s.FineCountTi, 0);
  EXPECT_EQ(s.CoarseCountTi, 0);
}

// The longest period is twice the longest coarse time: 2 x 65535 x 125 us = 16383750 us. The
// highest frequency, 500000 Hz, is a period of 2 us. Yellow marks a number outside the limits and
// red a text that is no number.
TEST_F(TimingModel, LimitsOfTheValueFields) {
  struct TCase {
    ELock lock;
    EF field;
    const char* text;
    EFieldColor color;
  } cases[] = {
      {ELock::TI, EF::PER, "16383750", EFieldColor::Window},
      {ELock::TI, EF::PER, "16383750.001", EFieldColor::Yellow},
      {ELock::TI, EF::PER, "0", EFieldColor::Yellow},
      {ELock::TI, EF::PER, "-1", EFieldColor::Yellow},
      {ELock::TI, EF::PER, "1E40", EFieldColor::Yellow},
      {ELock::PW, EF::FRQ, "500000", EFieldColor::Window},
      {ELock::PW, EF::FRQ, "500000.5", EFieldColor::Yellow},
      {ELock::PW, EF::FRQ, "0.0596", EFieldColor::Yellow},
      {ELock::PW, EF::FRQ, "0.06", EFieldColor::Window},
      {ELock::TI, EF::PW, "0", EFieldColor::Yellow},
      {ELock::TI, EF::PW, "100", EFieldColor::Yellow},
      {ELock::TI, EF::PW, "0.001", EFieldColor::Window},
      {ELock::TI, EF::PW, "99.999", EFieldColor::Window},
      {ELock::TI, EF::PW, "x", EFieldColor::Red},
      {ELock::TI, EF::PER, "", EFieldColor::Red},
  };
  for (const auto& c : cases) {
    TModelRig fresh;  // each case from the start-up state
    fresh.Lock(c.lock);
    const TReal per = fresh.s.Per, frq = fresh.s.Frq, pw = fresh.s.Pw;
    fresh.Enter(c.field, c.text);
    EXPECT_EQ(fresh.v.Color(c.field), c.color) << c.text;
    // A refused entry must leave the stored values as they were, whichever field it was typed
    // into.
    if (c.color != EFieldColor::Window) {
      EXPECT_EQ(fresh.s.Per, per) << c.text;
      EXPECT_EQ(fresh.s.Frq, frq) << c.text;
      EXPECT_EQ(fresh.s.Pw, pw) << c.text;
    }
  }
}

TEST_F(TimingModel, NumberSyntaxInATimeField) {
  struct TCase {
    const char* text;
    EFieldColor color;
    std::int32_t countTi;
    std::uint8_t invalid;
  } cases[] = {
      {"2.", EFieldColor::Window, 5, 0},    // 2 us
      {".", EFieldColor::Yellow, 1997, 1},  // 0: no count, the old one stays
      {"-", EFieldColor::Red, 1997, 0},     // not a number: range selection stops early
      {"", EFieldColor::Red, 1997, 0},       {"2 ", EFieldColor::Red, 1997, 0},
      {"2.5E1", EFieldColor::Window, 97, 0},  // 25 us
      {"0.5", EFieldColor::Yellow, 1997, 1}, {"-3", EFieldColor::Yellow, 1997, 1},
  };
  for (const auto& c : cases) {
    TModelRig fresh;
    fresh.Lock(ELock::TP);
    // START is allowed beforehand, so a false afterwards can come only from the entry. A red text
    // leaves it true, a yellow one clears it.
    fresh.v.start = true;
    fresh.Enter(EF::TI, c.text);
    EXPECT_EQ(fresh.v.Color(EF::TI), c.color) << c.text;
    EXPECT_EQ(fresh.s.CountTi, c.countTi) << c.text;
    EXPECT_EQ(fresh.s.SettingsInvalid, c.invalid) << c.text;
    EXPECT_EQ(fresh.v.start, c.invalid == 0) << c.text;
  }
}

TEST_F(TimingModel, RangeSelection) {
  Lock(ELock::TP);
  // 20000 us would need a fine count of 79997, too large for 16 bits, so range 2 is taken: 20000 /
  // 125 = 160, and 500 / 125 = 4 for the other time.
  Enter(EF::TI, "20000");
  EXPECT_EQ(s.TimerRange, 2);
  EXPECT_EQ(v.Caption(ECaption::Label1), "**");
  EXPECT_EQ(s.CountTi, 160);
  EXPECT_EQ(s.CountTp, 4);

  Lock(ELock::TI);
  // 300 / 125 = 2.4 is rounded to 2, which stands for 250 us; the refresh shows that time, not the
  // one typed.
  Enter(EF::TP, "300");  // range 2 is kept: 250 us
  EXPECT_EQ(s.TimerRange, 2);
  EXPECT_EQ(s.CountTp, 2);
  RefreshFields(s, v);
  EXPECT_EQ(Text(EF::TP), "250.000");

  Enter(EF::TP, "500");  // ... but 20000 us still fits only range 2
  EXPECT_EQ(s.TimerRange, 2);
  Lock(ELock::TP);
  Enter(EF::TI, "500");  // both fit range 1: it wins
  EXPECT_EQ(s.TimerRange, 1);
  EXPECT_EQ(s.CountTi, 1997);
}

TEST_F(TimingModel, NoCommonRangeMarksTheTimeThatDoesNotFitTheKeptRange) {
  Lock(ELock::TI);
  Enter(EF::TP, "20000");
  EXPECT_EQ(s.TimerRange, 2);
  Lock(ELock::TP);
  // In range 2 the time of 1 us rounds to a count of 0, and in range 1 the other time is too long.
  // The range stays, and CountTi keeps the 4 that 500 us had there.
  Enter(EF::TI, "1");  // 1 us: range 1 only; 20000 us: range 2 only
  EXPECT_EQ(s.TimerRange, 2);
  EXPECT_EQ(v.Color(EF::TI), EFieldColor::Yellow);
  EXPECT_EQ(s.CountTi, 4);  // the previous count
  EXPECT_EQ(s.SettingsInvalid, 1);
  EXPECT_FALSE(v.start);
}

TEST_F(TimingModel, ALockedTimeFollowsItsCountAcrossARangeSwitch) {
  Lock(ELock::TP);
  // 510 us is exact in range 1, but the switch to range 2 rounds 4.08 to 4. The locked time then
  // becomes 500 us, and the period adds up to 500 + 20000 us, shown as 20.500 ms.
  Enter(EF::TI, "510");
  RefreshFields(s, v);
  Lock(ELock::TI);
  Enter(EF::TP, "20000");
  RefreshFields(s, v);
  EXPECT_EQ(s.TimerRange, 2);
  EXPECT_EQ(s.CountTi, 4);
  EXPECT_EQ(s.Ti, 500);
  EXPECT_EQ(Text(EF::TI), "510.000");  // disabled: its text stays
  EXPECT_EQ(Text(EF::PER), "20.500");
}

TEST_F(TimingModel, UnitsOfTheEntries) {
  Lock(ELock::TI);
  Enter(EF::TP, "20000");
  RefreshFields(s, v);
  ASSERT_EQ(v.Caption(ECaption::LabelPERunits), "ms");
  // An entry is read in the unit that the label shows at that moment: 20.5 ms is 20500 us, and
  // taking off the locked 500 us leaves 20000 us for Tp.
  Enter(EF::PER, "20.5");
  EXPECT_EQ(s.Per, 20500);
  EXPECT_EQ(s.Tp, 20000);

  TModelRig khz;  // Pw locked at 50 %
  khz.Enter(EF::FRQ, "200000");
  RefreshFields(khz.s, khz.v);
  EXPECT_EQ(khz.v.Caption(ECaption::LabelFRQunits), "kHz");
  EXPECT_EQ(khz.Text(EF::FRQ), "200.000");
  khz.Enter(EF::FRQ, "100");  // now in kHz
  EXPECT_EQ(khz.s.Frq, 100000);
  EXPECT_EQ(khz.s.Per, 10);

  // The caption is set by hand to show that the time fields obey their unit label as well: 0.25 ms
  // is 250 us.
  v.captions[ECaption::PanelTIunits] = "ms";
  Lock(ELock::TP);
  Enter(EF::TI, "0.25");
  EXPECT_EQ(s.Ti, 250);
}

// The field accepts 0.06 Hz, but each half of the period needs a coarse count of about 66667,
// above 65535. The refusal therefore shows on the two times and not on the frequency.
TEST_F(TimingModel, AFrequencyTooLowForBothRangesIsRefused) {
  Enter(EF::FRQ, "0.06");
  EXPECT_EQ(v.Color(EF::FRQ), EFieldColor::Window);
  EXPECT_NEAR(static_cast<double>(s.Per), 16666666.7, 0.1);
  EXPECT_EQ(s.CoarseCountTi, 0);  // about 8 333 333 us: too long for range 2
  EXPECT_EQ(s.CoarseCountTp, 0);
  EXPECT_EQ(v.Color(EF::TI), EFieldColor::Yellow);
  EXPECT_EQ(v.Color(EF::TP), EFieldColor::Yellow);
  EXPECT_EQ(s.SettingsInvalid, 1);
  EXPECT_FALSE(v.start);
  EXPECT_EQ(s.CountTi, 1997);
}

TEST_F(TimingModel, RefreshAfterARejectedTimeShowsTheLastValidOneAndKeepsStartRefused) {
  Lock(ELock::TP);
  Enter(EF::TI, "0");
  ASSERT_EQ(v.Color(EF::TI), EFieldColor::Yellow);
  // The rejected count of 0 is turned back into a time: (0 + 3) / 4 = 0.75 us. The refresh works
  // from the kept count instead: (1997 + 3) / 4 = 500 us.
  EXPECT_EQ(s.Ti, 0.75L);  // from the rejected count, until ShowTi
  RefreshFields(s, v);
  EXPECT_EQ(Text(EF::TI), "500.000");
  EXPECT_EQ(v.Color(EF::TI), EFieldColor::Window);
  // The refresh restores text and colour but does not select a range, so START stays refused until
  // a selection runs.
  EXPECT_FALSE(v.start);
  EXPECT_EQ(s.SettingsInvalid, 1);
}

TEST_F(TimingModel, WhileTimeFieldIsRedRangeSelectionKeepsTheCountsAndAllowsStart) {
  Lock(ELock::TP);
  Enter(EF::TI, "0");  // START refused
  Enter(EF::TI, "x");
  EXPECT_EQ(s.SettingsInvalid, 1) << "a text that is not a number changes nothing else";
  SelectTimerRange(s, v);  // as the next entry in another field runs it
  EXPECT_EQ(s.SettingsInvalid, 0);
  EXPECT_TRUE(v.start);
  EXPECT_EQ(s.CountTi, 1997);
  EXPECT_EQ(v.Color(EF::TI), EFieldColor::Red);
}

TEST_F(TimingModel, WritingAFieldHoldsItsGuardAtZero) {
  std::vector<int> guards;
  // This handler replaces the rig's own, so it must still run the change rule after noting the
  // guard.
  v.onChange = [&](EF f) {
    guards.push_back(ChangeGuard(s, f));
    RunChangeRule(s, v, f);
  };
  // With no lock set the refresh writes all five fields, which gives five calls, each with its
  // guard at 0.
  Lock(ELock::None);
  RefreshFields(s, v);
  EXPECT_EQ(guards, std::vector<int>(5, 0));
  for (EF f : kValueFields) EXPECT_EQ(ChangeGuard(s, f), 1);
}

TEST_F(TimingModel, LocksEnableAndColourTheFields) {
  // A leftover warning colour must give way to silver on locking, and must not come back on
  // unlocking.
  v.colors[EF::PER] = EFieldColor::Yellow;
  Lock(ELock::PER);
  EXPECT_FALSE(v.Enabled(EF::PER));
  EXPECT_FALSE(v.Enabled(EF::FRQ));
  EXPECT_TRUE(v.Enabled(EF::PW));
  EXPECT_EQ(v.Color(EF::PER), EFieldColor::Silver);
  EXPECT_EQ(v.Color(EF::FRQ), EFieldColor::Silver);
  EXPECT_EQ(v.Color(EF::PW), EFieldColor::Window);
  Lock(ELock::TI);
  EXPECT_EQ(v.Color(EF::PER), EFieldColor::Window);
}

TEST(FormatFixed3, ThreeDecimalsRounded) {
  EXPECT_EQ(FormatFixed3(500), "500.000");
  EXPECT_EQ(FormatFixed3(0.5L), "0.500");
  // This is the pulse width of 20000 us in a period of 20500 us, in percent.
  EXPECT_EQ(FormatFixed3(97.5609756L), "97.561");
  EXPECT_EQ(FormatFixed3(-2.25L), "-2.250");
  EXPECT_EQ(FormatFixed3(8191875), "8191875.000");
}

}  // namespace
}  // namespace ruva::pulsegen
