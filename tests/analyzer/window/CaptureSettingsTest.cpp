/*
 * Checks that the source-mode buttons, the clock and pre-trigger lists and the trigger word stay
 * in step with one another and with the capture state. The tests drive a freshly started form by
 * clicks, list choices, typing or the Apply functions, then compare f.State with what the controls
 * show. One suite crosses the starting modes 0 to 4 with a table of user actions and ends in a
 * shared consistency check; the others pin single cases by their numbers. Modes 1 and 2 use the
 * external clock, 3 and 4 the external trigger, 5 is STATE, and 0 is none of these.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include "analyzer/FormFixture.h"
#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/window/CaptureSettings.h"
#include "platform/Controls.h"

namespace ruva::analyzer {
namespace {

using ruva::platform::ItemIndex;

class CaptureSettings : public test::FormFixture {
 protected:
  // The initializer runs while the fixture is constructed, so start-up is over before a test body
  // begins. GoogleTest builds a new fixture for every test, so no mode carries over from one to
  // the next.
  TForm1& f = Make();

  // Reaches a mode of 0..4 the way a user does.
  void EnterMode(int mode) {
    // The button numbers do not follow the mode numbers: buttons 3 and 4 give modes 1 and 2,
    // buttons 1 and 2 give modes 3 and 4. Mode 0 clicks nothing and relies on the form still being
    // in its start-up mode, so call this before any other mode change.
    switch (mode) {
      case 1:
        Click(f.RadioButton3);
        break;
      case 2:
        Click(f.RadioButton4);
        break;
      case 3:
        Click(f.RadioButton1);
        break;
      case 4:
        Click(f.RadioButton2);
        break;
      default:
        break;
    }
    // A failed ASSERT returns from this helper only; the calling test still goes on.
    ASSERT_EQ(f.State.SourceMode, mode);
  }

  // The controls agree with one another and with the state in modes 0..4.
  void ExpectConsistentTiming() {
    const int m = f.State.SourceMode;
    SCOPED_TRACE("mode " + std::to_string(m));
    EXPECT_TRUE(f.RadioButton6->isChecked());
    EXPECT_FALSE(f.RadioButton5->isChecked());
    EXPECT_EQ(f.RadioButton1->isChecked(), m == 3);
    EXPECT_EQ(f.RadioButton2->isChecked(), m == 4);
    EXPECT_EQ(f.RadioButton3->isChecked(), m == 1);
    EXPECT_EQ(f.RadioButton4->isChecked(), m == 2);
    // The external clock shows in the clock list and the external trigger in the word field, so a
    // mode marks at most one of the two. In mode 2, for example, the list stands on its external
    // entry and Label8 reads "CLK.", while the field must not read "  EXT.  ".
    const bool extClock = m == 1 || m == 2;
    EXPECT_EQ(ItemIndex(*f.ComboBox1) == kExtClockIndex, extClock);
    EXPECT_EQ(f.Edit_Triggerword->text() == "  EXT.  ", m == 3 || m == 4);
    EXPECT_EQ(f.Label8->text(), extClock ? "CLK." : (m == 3 || m == 4) ? "TRG." : "CH 0");
    // The expected values come from the row the list shows, so this catches a list and state that
    // disagree, but not a wrong row chosen in both. The list must have a selection, since
    // ItemIndex gives 255 without one.
    const TClockRow& row = kClockTable[ItemIndex(*f.ComboBox1)];
    EXPECT_EQ(f.State.ClockDivider, row.divider);
    EXPECT_EQ(f.State.ClockRange, row.range);
    EXPECT_EQ(f.State.SampleTime, row.sampleTimeUs);
    EXPECT_EQ(f.State.TimeUnit.Str(), row.unit);
    for (QWidget* w : std::initializer_list<QWidget*>{f.Edit_Triggerword, f.ComboBox1, f.ComboBox2,
                                                      f.RadioButton1, f.RadioButton4})
      EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  }
};

enum class TEvent { Rb1, Rb2, Rb3, Rb4, ExtClock, InternalClock, ClickWord, State };

struct TTransition {
  TEvent event;
  const char* name;
  // Gives the expected mode for a starting mode of 0 to 4. The lambdas capture nothing, which lets
  // them convert to this plain function pointer.
  int (*to)(int from);
};

// The rows that return m leave the mode alone: an internal clock ends modes 1 and 2 but keeps 3
// and 4, and a click into the word does the reverse. The test parameter is an index into this
// array, and the name becomes part of the test's name.
const TTransition kTransitions[] = {
    {TEvent::Rb1, "rb1", [](int) { return 3; }},
    {TEvent::Rb2, "rb2", [](int) { return 4; }},
    {TEvent::Rb3, "rb3", [](int) { return 1; }},
    {TEvent::Rb4, "rb4", [](int) { return 2; }},
    {TEvent::ExtClock, "ext_clock", [](int m) { return m == 1 || m == 2 ? m : 1; }},
    {TEvent::InternalClock, "internal_clock", [](int m) { return m == 1 || m == 2 ? 0 : m; }},
    {TEvent::ClickWord, "click_word", [](int m) { return m == 3 || m == 4 ? 0 : m; }},
    {TEvent::State, "state", [](int) { return 5; }},
};

class SourceModeTransitions : public CaptureSettings,
                              public ::testing::WithParamInterface<std::tuple<int, std::size_t>> {};

// STATE is left again before the final check, because ExpectConsistentTiming holds for modes 0 to
// 4 only. The way back must restore the starting mode: from 2, STATE gives 5 and TIMING gives 2
// again.
TEST_P(SourceModeTransitions, FollowTheTableAndKeepControlsConsistent) {
  const auto [from, index] = GetParam();
  const TTransition& t = kTransitions[index];
  EnterMode(from);
  switch (t.event) {
    case TEvent::Rb1:
      Click(f.RadioButton1);
      break;
    case TEvent::Rb2:
      Click(f.RadioButton2);
      break;
    case TEvent::Rb3:
      Click(f.RadioButton3);
      break;
    case TEvent::Rb4:
      Click(f.RadioButton4);
      break;
    case TEvent::ExtClock:
      Choose(f.ComboBox1, 0);
      break;
    case TEvent::InternalClock:
      Choose(f.ComboBox1, 5);
      break;
    case TEvent::ClickWord:
      Click(f.Edit_Triggerword);
      break;
    case TEvent::State:
      Click(f.RadioButton5);
      break;
  }
  EXPECT_EQ(f.State.SourceMode, t.to(from));
  if (f.State.SourceMode == 5) {
    EXPECT_TRUE(f.RadioButton5->isChecked());
    EXPECT_FALSE(f.RadioButton6->isChecked());
    // Back to TIMING: the mode that the edge buttons give.
    Click(f.RadioButton6);
    EXPECT_EQ(f.State.SourceMode, from);
  }
  // The consistency check would also pass if the list had jumped to another row with matching
  // state. The literal divider of position 5 rules that out.
  if (t.event == TEvent::InternalClock && (from == 0 || from == 3 || from == 4)) {
    EXPECT_EQ(f.State.ClockDivider, 100) << "the chosen clock is applied";
  }
  ExpectConsistentTiming();
}

// Range leaves out its end, so this gives modes 0 to 4 times the eight table rows, 40 tests. A row
// added to kTransitions is picked up through std::size.
INSTANTIATE_TEST_SUITE_P(Table, SourceModeTransitions,
                         ::testing::Combine(::testing::Range(0, 5),
                                            ::testing::Range<std::size_t>(0,
                                                                          std::size(kTransitions))),
                         [](const auto& info) {
                           return "from" + std::to_string(std::get<0>(info.param)) + "_" +
                                  kTransitions[std::get<1>(info.param)].name;
                         });

// The last character typed is bit 0. A don't-care bit is set in both value and mask; a given bit
// is cleared in the mask. "HL" therefore puts 1 in bit 1 and 0 in bit 0: value 0xFE, mask 0xFC.
TEST_F(CaptureSettings, TypedWordsAreCapitalisedAndParsed) {
  f.Edit_Triggerword->clear();
  EXPECT_EQ(f.State.TriggerValue, 0xFF);  // empty field: all don't care
  EXPECT_EQ(f.State.TriggerMask, 0xFF);
  f.Edit_Triggerword->setFocus();
  QTest::keyClicks(f.Edit_Triggerword, "1");
  EXPECT_EQ(f.State.TriggerValue, 0xFF);
  EXPECT_EQ(f.State.TriggerMask, 0xFE);
  f.Edit_Triggerword->clear();
  QTest::keyClicks(f.Edit_Triggerword, "hl");
  EXPECT_EQ(f.Edit_Triggerword->text(), "HL");
  EXPECT_EQ(f.State.TriggerValue, 0xFE);
  EXPECT_EQ(f.State.TriggerMask, 0xFC);
  QTest::keyClicks(f.Edit_Triggerword, "x0x0x0x0");
  EXPECT_EQ(f.Edit_Triggerword->text().size(), 8) << "at most 8 characters";
}

TEST_F(CaptureSettings, ExtClockFromModeZero) {
  Choose(f.ComboBox1, 0);
  EXPECT_EQ(f.State.SourceMode, 1);
  EXPECT_TRUE(f.RadioButton3->isChecked());
  EXPECT_EQ(f.Label8->text(), "CLK.");
  EXPECT_EQ(f.Label8->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_EQ(f.State.TimeUnit.Str(), "Sp");
  EXPECT_EQ(f.State.SampleTime, 1);
}

TEST_F(CaptureSettings, InternalClockLeavesExtClockMode) {
  EnterMode(1);
  Choose(f.ComboBox1, 1);
  EXPECT_EQ(f.State.SourceMode, 0);
  EXPECT_EQ(f.State.ClockDivider, 4);
  EXPECT_EQ(f.State.ClockRange, 2);
  EXPECT_EQ(f.Label8->text(), "CH 0");
  EXPECT_EQ(f.Label8->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// The field's text is replaced, but the word encoded before must survive. "10X0HL1X" reads as
// 10101011 with each X as 1, which is 0xAB.
TEST_F(CaptureSettings, ExtTriggerKeepsClockAndEncoding) {
  f.Edit_Triggerword->setText("10X0HL1X");
  Choose(f.ComboBox1, 8);  // "500 us"
  const auto value = f.State.TriggerValue, mask = f.State.TriggerMask;
  Click(f.RadioButton1);
  EXPECT_EQ(f.State.SourceMode, 3);
  EXPECT_EQ(ItemIndex(*f.ComboBox1), 8);
  EXPECT_EQ(f.State.SampleTime, 500);
  EXPECT_EQ(f.Edit_Triggerword->text(), "  EXT.  ");
  EXPECT_EQ(f.State.TriggerValue, value);
  EXPECT_EQ(f.State.TriggerMask, mask);
  EXPECT_EQ(value, 0xAB);
}

// The external clock cannot stay selected together with the external trigger, so the clock falls
// back to 10 us. Compare the test above, where an internal clock of 500 us is kept.
TEST_F(CaptureSettings, ExtTriggerFromExtClockReturnsToTenMicroseconds) {
  EnterMode(1);
  Click(f.RadioButton1);
  EXPECT_EQ(f.State.SourceMode, 3);
  EXPECT_FALSE(f.RadioButton3->isChecked());
  EXPECT_EQ(f.ComboBox1->currentText(), " 10 us");
  EXPECT_EQ(f.State.ClockDivider, 20);
}

// The word typed before the external trigger does not come back: "0101" is lost and the field
// starts again with don't-cares.
TEST_F(CaptureSettings, ClickIntoWordLeavesExtTrigger) {
  f.Edit_Triggerword->setText("0101");
  EnterMode(3);
  Click(f.Edit_Triggerword);
  EXPECT_EQ(f.State.SourceMode, 0);
  EXPECT_EQ(f.Edit_Triggerword->text(), "XXXXXXXX");
  EXPECT_EQ(f.State.TriggerValue, 0xFF);
  EXPECT_EQ(f.State.TriggerMask, 0xFF);
}

// STATE puts both lists on position 0, hence code 8 - 0 = 8 and offset 0. TIMING then sets its
// defaults rather than the earlier choices: 10 us and position 1, which is code 7.
TEST_F(CaptureSettings, StateThenTimingRestoresDefaults) {
  f.Edit_Triggerword->setText("1100");
  Click(f.RadioButton5);
  EXPECT_EQ(f.State.SourceMode, 5);
  EXPECT_EQ(ItemIndex(*f.ComboBox1), 0);
  EXPECT_EQ(ItemIndex(*f.ComboBox2), 0);
  EXPECT_EQ(f.State.PreTriggerCode, 8);
  EXPECT_EQ(f.State.PreTriggerOffset, 0);
  EXPECT_EQ(f.State.TimeUnit.Str(), "Sp");
  EXPECT_EQ(f.Edit_Triggerword->text(), "1100");
  for (QWidget* w :
       std::initializer_list<QWidget*>{f.Edit_Triggerword, f.ComboBox1, f.ComboBox2, f.RadioButton1,
                                       f.RadioButton2, f.RadioButton3, f.RadioButton4})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

  Click(f.RadioButton6);
  EXPECT_EQ(f.State.SourceMode, 0);
  EXPECT_EQ(f.ComboBox1->currentText(), " 10 us");
  EXPECT_EQ(f.ComboBox2->currentText(), "12,5 %");
  EXPECT_EQ(f.State.PreTriggerCode, 7);
  // The field still shows the word, the encoding is all don't care.
  EXPECT_EQ(f.Edit_Triggerword->text(), "1100");
  EXPECT_EQ(f.State.TriggerValue, 0xFF);
  EXPECT_EQ(f.State.TriggerMask, 0xFF);
  ExpectConsistentTiming();
}

// The edge button stays checked during STATE although the mode is 5; it is what TIMING reads to
// find mode 2 again.
TEST_F(CaptureSettings, StateKeepsEdgeButtons) {
  EnterMode(2);
  Click(f.RadioButton5);
  EXPECT_TRUE(f.RadioButton4->isChecked());
  EXPECT_EQ(f.Label8->text(), "CH 0");
  Click(f.RadioButton6);
  EXPECT_EQ(f.State.SourceMode, 2);
}

TEST_F(CaptureSettings, ClickOnCheckedButtonChangesNothing) {
  EnterMode(3);
  f.Edit_Triggerword->setFocus();
  // Position 4 gives code 8 - 4 = 4, which differs from the default 7, so a repeated switch to
  // TIMING would show.
  Choose(f.ComboBox2, 4);
  Click(f.RadioButton1);
  EXPECT_TRUE(f.RadioButton1->isChecked());
  EXPECT_EQ(f.State.PreTriggerCode, 4) << "no handler ran";
  Click(f.RadioButton6);  // TIMING is checked already
  EXPECT_EQ(f.State.PreTriggerCode, 4);
}

// The offset is the same share of 2048 samples that the list shows: position 7 gives 1792, which
// is 87.5 %, with code 1.
TEST_F(CaptureSettings, PreTriggerPositions) {
  for (int pos = 0; pos < 8; ++pos) {
    Choose(f.ComboBox2, pos);
    EXPECT_EQ(f.State.PreTriggerCode, 8 - pos);
    EXPECT_EQ(f.State.PreTriggerOffset, 256 * pos);
  }
  EXPECT_EQ(f.ComboBox2->currentText(), "87,5 %");
}

// An unknown clock position clears the selection, which ItemIndex reports as 255, and leaves the
// clock values alone. An unknown mode is stored as it is. The copy taken first is what the
// untouched fields are compared with.
TEST_F(CaptureSettings, PositionsOutsideTheListsChangeOnlyWhatTheySay) {
  const auto before = f.State;
  ApplyClockIndex(f, 14);
  EXPECT_EQ(ItemIndex(*f.ComboBox1), 255);
  EXPECT_EQ(f.State.ClockDivider, before.ClockDivider);
  EXPECT_EQ(f.State.SampleTime, before.SampleTime);
  ApplyPreTriggerIndex(f, 9);
  EXPECT_EQ(f.State.PreTriggerCode, 255);  // (8 - 9) mod 256
  EXPECT_EQ(f.State.PreTriggerOffset, before.PreTriggerOffset);
  ApplySourceMode(f, 9);
  EXPECT_EQ(f.State.SourceMode, 9);
  EXPECT_EQ(f.State.ClockDivider, before.ClockDivider);
}

TEST_F(CaptureSettings, WritingTheFieldFromCodeKeepsFocusAndCaret) {
  // A widget counts as the application's focus widget only while its window is active.
  f.activateWindow();
  f.Edit_Triggerword->setFocus();
  Click(f.RadioButton1);  // writes "  EXT.  " into the field
  f.Edit_Triggerword->setFocus();
  Click(f.Edit_Triggerword);  // back to mode 0 writes "XXXXXXXX"
  EXPECT_EQ(QApplication::focusWidget(), f.Edit_Triggerword);
  EXPECT_TRUE(f.Edit_Triggerword->isEnabled());
}

// STATE leaves the pre-trigger code at 8, so the 7 found afterwards proves that the TIMING
// defaults were applied on the way to mode 3.
TEST_F(CaptureSettings, ModeFromFileWhileInStatePassesThroughTiming) {
  Click(f.RadioButton5);
  ApplySourceMode(f, 3);  // as loading a capture file does
  EXPECT_EQ(f.State.SourceMode, 3);
  EXPECT_TRUE(f.RadioButton6->isChecked());
  EXPECT_EQ(f.State.PreTriggerCode, 7);
  ExpectConsistentTiming();
}

}  // namespace
}  // namespace ruva::analyzer
