// The source mode's meaning and the rules it sets for the trigger field, the
// clock and the pre-trigger, which the window, Load and ruva-cli share.

#include <gtest/gtest.h>

#include "analyzer/acquisition/ModeRules.h"
#include "analyzer/acquisition/SettingsTables.h"

namespace ruva::analyzer {
namespace {

// One row per mode byte with the answer expected from each predicate. The flags are filled by
// position, so their order here must match the column comment above the table.
struct TModeMeaning {
  std::uint8_t byte;
  bool capture, testPattern, extClock, extTrigger, state, timing, sampleTime;
  const char* name;
};

class SourceModeMeaning : public ::testing::TestWithParam<TModeMeaning> {};

TEST_P(SourceModeMeaning, PredicatesAndName) {
  const TModeMeaning& c = GetParam();
  const TSourceMode m = SourceModeOf(c.byte);
  // The byte must survive the round trip even when it has no meaning: 6 and 255 are named
  // "unknown" but still come back as 6 and 255, not as some default mode.
  EXPECT_EQ(ModeByte(m), c.byte);
  EXPECT_EQ(IsCaptureMode(m), c.capture);
  EXPECT_EQ(IsTestPattern(m), c.testPattern);
  EXPECT_EQ(IsExternalClock(m), c.extClock);
  EXPECT_EQ(IsExternalTrigger(m), c.extTrigger);
  EXPECT_EQ(IsState(m), c.state);
  EXPECT_EQ(IsTimingDisplay(m), c.timing);
  EXPECT_EQ(HasSampleTime(m), c.sampleTime);
  // This is the exact opposite of having a sample time, so it needs no column of its own. It is
  // wider than IsExternalClock: byte 5 is no external clock mode there, yet it samples on the
  // external clock.
  EXPECT_EQ(SamplesOnExternalClock(m), !c.sampleTime);
  EXPECT_EQ(SourceModeName(m), c.name);
}

// byte capture pattern extClock extTrigger state timing sampleTime
INSTANTIATE_TEST_SUITE_P(
    EveryByte, SourceModeMeaning,
    ::testing::Values(
        TModeMeaning{0, true, false, false, false, false, true, true, "internal clock"},
        TModeMeaning{1, true, false, true, false, false, true, false,
                     "external clock, rising edge"},
        TModeMeaning{2, true, false, true, false, false, true, false,
                     "external clock, falling edge"},
        TModeMeaning{3, true, false, false, true, false, true, true,
                     "external trigger, rising edge"},
        TModeMeaning{4, true, false, false, true, false, true, true,
                     "external trigger, falling edge"},
        TModeMeaning{5, true, false, false, false, true, false, false, "STATE"},
        TModeMeaning{6, false, false, false, false, false, false, true, "unknown"},
        TModeMeaning{7, false, true, false, false, false, false, true, "test pattern"},
        TModeMeaning{8, false, true, false, false, false, false, true, "test pattern"},
        TModeMeaning{9, false, true, false, false, false, false, true, "test pattern"},
        TModeMeaning{255, false, false, false, false, false, false, true, "unknown"}));

// What the controls show after a mode is chosen.
struct TRuleCase {
  // Becomes the suffix of the generated test name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::uint8_t mode;
  // Filled in the order trigger text, clock row, pre-trigger index; 255 in a list means that
  // nothing is selected.
  TShownSettings before, after;
};

class ModeRule : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(ModeRule, SetsTheFieldAndTheLists) {
  const TRuleCase& c = GetParam();
  EXPECT_EQ(SettingsUnderMode(SourceModeOf(c.mode), c.before), c.after);
}

// Clock row 0 is the external clock. Modes 1, 2 and 5 force it, while modes 0, 3 and 4 replace it
// with row 3 (10 us) and leave other rows alone, 255 included. Modes 3 and 4 put EXT. in the
// trigger field, and modes 0 to 2 turn that text back into eight X. Mode 5 keeps the text but
// moves the pre-trigger index to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeRule,
    ::testing::Values(
        TRuleCase{"internalKeepsAll", 0, {"10X0HL1X", 8, 4}, {"10X0HL1X", 8, 4}},
        TRuleCase{"internalNeverShowsExtClock", 0, {"01", 0, 1}, {"01", 3, 1}},
        TRuleCase{"internalLeavesExtTrigger", 0, {"  EXT.  ", 5, 2}, {"XXXXXXXX", 5, 2}},
        TRuleCase{"internalNoSelectionStays", 0, {"XXXXXXXX", 255, 255}, {"XXXXXXXX", 255, 255}},
        TRuleCase{"extClockRising", 1, {"  EXT.  ", 6, 2}, {"XXXXXXXX", 0, 2}},
        TRuleCase{"extClockFalling", 2, {"1XXXXXXX", 13, 7}, {"1XXXXXXX", 0, 7}},
        TRuleCase{"extTriggerRising", 3, {"1X0", 9, 3}, {"  EXT.  ", 9, 3}},
        TRuleCase{"extTriggerFallingLeavesExtClock", 4, {"X", 0, 0}, {"  EXT.  ", 3, 0}},
        TRuleCase{"stateKeepsTheText", 5, {"  EXT.  ", 9, 6}, {"  EXT.  ", 0, 0}},
        TRuleCase{"testPatternChangesNothing", 8, {"  EXT.  ", 0, 6}, {"  EXT.  ", 0, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

// The steps share one state and one set of shown settings, so each call starts from what the one
// before left and their order matters.
TEST(ModeRules, TheStateFollowsWhatTheModeChanged) {
  TAnalyzerState s;
  // 0xAB and 0x21 are the encoding of the text 10X0HL1X shown below, so text and state agree at
  // the start.
  s.TriggerValue = 0xAB;
  s.TriggerMask = 0x21;
  s.PreTriggerOffset = 99;  // not a position's: kept unless the mode moves the list
  TShownSettings shown{"10X0HL1X", 8, 4};
  ApplyModeRules(TSourceMode::ExtTriggerFalling, shown, s);
  EXPECT_EQ(s.SourceMode, 4);
  EXPECT_EQ(shown.TriggerText, "  EXT.  ");
  // The field now reads EXT., which would encode to 0xFF and 0xFF. The old pair still being here
  // proves that the text was not encoded again.
  EXPECT_EQ(s.TriggerValue, 0xAB);
  EXPECT_EQ(s.TriggerMask, 0x21);
  // Clock row 8 was already selected, and its 500 us are written to the state even though the mode
  // did not move the list.
  EXPECT_EQ(s.SampleTime, 500);
  EXPECT_EQ(s.TimeUnit.Str(), "us");
  EXPECT_EQ(s.PreTriggerOffset, 99);

  // Back to the trigger word: all don't care, text and encoding.
  ApplyModeRules(TSourceMode::InternalClock, shown, s);
  EXPECT_EQ(shown.TriggerText, "XXXXXXXX");
  EXPECT_EQ(s.TriggerValue, 0xFF);
  EXPECT_EQ(s.TriggerMask, 0xFF);

  // State mode moves the clock to row 0 and the pre-trigger index from 4 to 0. Because that index
  // moved, the offset of 99 is now replaced.
  ApplyModeRules(TSourceMode::State, shown, s);
  EXPECT_EQ(s.ClockRange, 0);
  EXPECT_EQ(s.SampleTime, 1);
  EXPECT_EQ(s.TimeUnit.Str(), "Sp");
  EXPECT_EQ(s.PreTriggerCode, 8);
  EXPECT_EQ(s.PreTriggerOffset, 0);

  // Leaving index 0 for index 1 sets the offset to 256, an eighth of the 2048 samples.
  ApplyTimingDisplayRules(shown, s);
  EXPECT_EQ(shown.PreTriggerIndex, 1);
  EXPECT_EQ(s.PreTriggerOffset, 256);
}

// Choosing clock row 0 switches to the rising external clock unless an external clock mode is
// already set, so the falling edge is kept. Choosing another row leaves the external clock for the
// internal one but does not disturb an external trigger.
TEST(ModeRules, ModeChangesFromTheClockListAndTheTriggerField) {
  using M = TSourceMode;
  struct {
    M mode;
    std::uint8_t position;
    M after;
  } const clockCases[] = {
      {M::InternalClock, 0, M::ExtClockRising},      {M::ExtTriggerFalling, 0, M::ExtClockRising},
      {M::ExtClockFalling, 0, M::ExtClockFalling},   {M::ExtClockRising, 5, M::InternalClock},
      {M::ExtTriggerRising, 5, M::ExtTriggerRising}, {M::InternalClock, 13, M::InternalClock}};
  for (const auto& c : clockCases)
    EXPECT_EQ(ModeAfterClockChoice(c.mode, c.position), c.after)
        << int(c.mode) << " " << int(c.position);
  // A click in the trigger field gives up the external trigger or state mode; the three modes in
  // the next loop stay as they are.
  for (M m : {M::ExtTriggerRising, M::ExtTriggerFalling, M::State})
    EXPECT_EQ(ModeAfterTriggerFieldClick(m), M::InternalClock);
  for (M m : {M::InternalClock, M::ExtClockRising, M::ExtClockFalling})
    EXPECT_EQ(ModeAfterTriggerFieldClick(m), m);
}

TEST(ModeRules, StartUpShowsAllDontCareTenMicrosecondsAndAnEighth) {
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(StartupSettings(), (TShownSettings{"XXXXXXXX", 3, 1}));
}

}  // namespace
}  // namespace ruva::analyzer
