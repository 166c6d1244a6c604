// What the display shows, and the keys, presses, unit switches, locks and the
// burst count field.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "pulsegen/PulseFormFixture.h"
#include "pulsegen/window/Entry.h"
#include "pulsegen/window/Look.h"

namespace ruva::pulsegen {
namespace {

using ruva::platform::LedCellsText;

// The form is made by the member initializer, before the constructor body activates it.
// ExpectDisplay checks caption, digits and unit together, since all three must change with the
// shown quantity.
class DisplayEntry : public test::PulseFormFixture {
 protected:
  TForm1& f = Make();
  DisplayEntry() { Activate(); }
  std::string Shown() { return LedCellsText(f.LEDDisplay1->Cells()); }
  void ExpectDisplay(const char* mode, const char* cells, const char* units) {
    EXPECT_EQ(f.LabelDisplayMode->text(), mode);
    EXPECT_EQ(Shown(), cells);
    EXPECT_EQ(f.LabelDisplayUnits->text(), units);
  }
};

TEST_F(DisplayEntry, APressInAFieldShowsItsQuantity) {
  Paste(f.EditFRQ, "200000");
  Press(f.EditFRQ);
  ASSERT_TRUE(f.EditFRQ->hasFocus());
  ExpectDisplay("Freq.", "  200.000", "kHz");
  EXPECT_EQ(f.State.DisplayMode, 5);
  // 200000 Hz is a period of 5 us, and with equal halves each time is 2.5 us. The field now shows
  // that value in its fixed three-decimal form.
  EXPECT_EQ(f.EditTI->text(), "2.500") << "the press refreshed every field";

  Press(f.EditPER);
  ExpectDisplay("Per.", "    5.000", "us");
  Press(f.EditTP);
  ExpectDisplay("Tp", "    2.500", "us");
}

TEST_F(DisplayEntry, APressInTheBurstCountShowsTheCountWithoutDecimals) {
  // The count field can be used only in burst mode, so the box is ticked before the press.
  f.CheckBoxBURST->click();
  Press(f.EditTN);
  ExpectDisplay("Count", "     100", "");
  EXPECT_EQ(f.LEDDisplay1->FractionDigits(), 0);
}

TEST_F(DisplayEntry, ALockedFieldTakesNoPress) {
  Press(f.EditTP);
  ASSERT_EQ(f.State.DisplayMode, 2);
  // Activating again leaves no field focused. A null focus widget after the next press therefore
  // shows that the locked field did not take the focus, and the display still has Tp from the
  // press before.
  Activate();
  Press(f.EditPW);  // locked at start-up
  EXPECT_FALSE(f.EditPW->hasFocus());
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  ExpectDisplay("Tp", "  500.000", "us");
}

TEST_F(DisplayEntry, TheCaptionRemembersTheShownQuantityWithoutFocus) {
  Press(f.EditPW);  // locked: ignored
  // Locking another quantity unlocks the pulse width, so the same press that was ignored above now
  // counts.
  f.RadioButtonLockTI->click();
  Press(f.EditPW);
  ASSERT_EQ(f.State.DisplayMode, 3);
  // With the focus on a button, the display has only State.DisplayMode to go by; 3 keeps it on the
  // pulse width. Equal times of 500 us make it 50 %.
  f.ButtonSTART->setFocus();
  UpdateLedDisplay(f);
  ExpectDisplay("Pw", "   50.000", "%");
  QTest::keyClick(f.EditPW, Qt::Key_Tab);  // Tab moves the focus, not the display
  EXPECT_EQ(f.LabelDisplayMode->text(), "Pw");
}

TEST_F(DisplayEntry, TheUnitSwitchChangesTheTextNotTheCounts) {
  Press(f.EditTI);
  Click(f.PanelTIunits);
  EXPECT_EQ(f.PanelTIunits->Caption(), "ms");
  EXPECT_EQ(f.EditTI->text(), "0.500");
  ExpectDisplay("Ti", "    0.500", "ms");
  Click(f.PanelTIunits);
  EXPECT_EQ(f.EditTI->text(), "500.000");
  ExpectDisplay("Ti", "  500.000", "us");
  // The expected counts in these tests fit four per microsecond less three: 500 us gives 2000 - 3
  // = 1997. Switching the unit must leave them alone, or the signal would change with the way it
  // is written.
  EXPECT_EQ(f.State.CountTi, 1997);
  EXPECT_EQ(f.State.CountTp, 1997);

  Click(f.PanelTPunits);
  EXPECT_EQ(f.EditTP->text(), "0.500");
  Paste(f.EditTP, "0.25");  // entries in ms
  // The callback is set before Enter because Enter starts the output; BREAK then ends the run from
  // inside it.
  WhenStarted([this] { f.ButtonBREAK->click(); });
  PressEnter(f.EditTP);
  // 0.25 is read in the panel's unit: 0.25 ms is 250 us, and 1000 - 3 = 997. Read as microseconds
  // it could not give this count.
  EXPECT_EQ(f.State.CountTp, 997);
  EXPECT_EQ(f.EditTP->text(), "0.250");

  f.RadioButtonLockTI->click();
  Click(f.PanelTIunits);  // locked: no switch
  EXPECT_EQ(f.PanelTIunits->Caption(), "us");
}

TEST_F(DisplayEntry, LocksEnableAndColourTheFieldsAndClearMarks) {
  Paste(f.EditPER, "0");
  ASSERT_EQ(f.EditPER->Color(), kYellow);
  // Choosing a lock repaints the fields by their lock state alone, without judging their texts
  // again, so the yellow mark goes while the "0" stays.
  f.RadioButtonLockTI->click();
  EXPECT_EQ(f.EditPER->Color(), kWindow) << "although its value is still out of limits";
  // Period and frequency are two forms of one quantity, so this one lock disables both. The locks
  // exclude each other, which frees the fields that the former lock held.
  f.RadioButtonLockPER->click();
  EXPECT_FALSE(f.RadioButtonLockTI->isChecked());
  EXPECT_FALSE(f.EditPER->isEnabled());
  EXPECT_FALSE(f.EditFRQ->isEnabled());
  EXPECT_EQ(f.EditPER->Color(), kSilver);
  EXPECT_EQ(f.EditFRQ->Color(), kSilver);
  EXPECT_TRUE(f.EditPW->isEnabled());
  EXPECT_EQ(f.EditPW->Color(), kWindow);
  EXPECT_TRUE(f.EditTI->isEnabled());
}

TEST_F(DisplayEntry, EnterWithThePortClosedRefreshesAndSendsNothing) {
  f.Link().Close();
  f.EditTI->setFocus();
  Paste(f.EditTI, "2.6");
  PressEnter(f.EditTI);
  // 2.6 us has no exact count: 10.4 steps become 10, which is 2.5 us. The pulse width locked at
  // start-up makes the other time follow, so the period is 5 us and the frequency 200 kHz.
  EXPECT_EQ(f.EditTI->text(), "2.500");
  EXPECT_EQ(f.EditFRQ->text(), "200.000");
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(f.EditTI->hasFocus()) << "Enter is swallowed; the focus stays";
}

TEST_F(DisplayEntry, EnterInATimeFieldAppliesItWithoutItsGuard) {
  QTest::keyClicks(f.EditTI, "");  // focus
  f.State.ChangeGuardTI = 0;       // a change from code would not act ...
  f.EditTI->setText("2.6");
  EXPECT_EQ(f.State.CountTi, 1997);
  // Setting the guard back does not itself apply the waiting text; the count changes only with the
  // Enter below.
  f.State.ChangeGuardTI = 1;
  f.RadioButtonLockTP->click();
  WhenStarted([this] { f.ButtonBREAK->click(); });
  PressEnter(f.EditTI);  // ... but Enter runs the rule
  // The 2.6 in the field becomes 10 steps of a quarter microsecond, less three.
  EXPECT_EQ(f.State.CountTi, 7);
  EXPECT_EQ(LastCommand()[0], 0xF9);
}

TEST_F(DisplayEntry, TypedTextRunsTheRulesKeyByKeyInCapitals) {
  f.EditTI->setFocus();
  f.EditTI->selectAll();
  // The selected text is replaced by the first key. On the way to "2E1" the field holds "2E",
  // which is no number, and the last key must recover from that.
  QTest::keyClicks(f.EditTI, "2e1");
  EXPECT_EQ(f.EditTI->text(), "2E1");
  EXPECT_EQ(f.State.FineCountTi, 77);  // 20 us
  f.EditFRQ->setFocus();
  f.EditFRQ->selectAll();
  QTest::keyClicks(f.EditFRQ, "1e3");
  EXPECT_EQ(f.EditFRQ->text(), "1e3") << "the frequency keeps the case";
  // What is left is "1e", an exponent without digits, so the text is marked as no number.
  QTest::keyClick(f.EditFRQ, Qt::Key_Backspace);
  EXPECT_EQ(f.EditFRQ->Color(), kRed);
}

// Typed as a user types: a high time that no count makes greys START at the
// first key (BREAK is grey while idle), so the press on START does nothing;
// the next refresh writes the last valid time back and START stays grey.
TEST_F(DisplayEntry, ATimeWithoutACountGreysStartUntilAValidEntry) {
  Click(f.EditTI);
  f.EditTI->selectAll();
  QTest::keyClicks(f.EditTI, "0.001");
  EXPECT_EQ(f.EditTI->Color(), kYellow);
  EXPECT_FALSE(f.ButtonSTART->isEnabled());
  EXPECT_FALSE(f.ButtonBREAK->isEnabled());
  Click(f.ButtonSTART);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(f.EditTI->text(), "0.001");
  // Enter only refreshes here: it puts back the last valid time without running the rule for it,
  // so nothing enables START again.
  PressEnter(f.EditTI);
  EXPECT_EQ(f.EditTI->text(), "500.000");
  EXPECT_FALSE(f.ButtonSTART->isEnabled());
  EXPECT_TRUE(commands.empty());
  // A time with a count gives START back.
  f.EditTI->selectAll();
  QTest::keyClicks(f.EditTI, "2");
  EXPECT_TRUE(f.ButtonSTART->isEnabled());
}

// Enter in a value field applies it and starts the output without START.
TEST_F(DisplayEntry, EnterInAValueFieldStartsTheOutput) {
  QString whileRunning;
  // The label is read during the run, because BREAK ends the run before PressEnter's result is
  // checked.
  WhenStarted([&] {
    whileRunning = f.Label3->text();
    f.ButtonBREAK->click();
  });
  Click(f.EditTI);
  f.EditTI->selectAll();
  QTest::keyClicks(f.EditTI, "100");
  EXPECT_TRUE(commands.empty());
  PressEnter(f.EditTI);
  EXPECT_EQ(whileRunning, "Running");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(f.EditTI->text(), "100.000");
}

TEST_F(DisplayEntry, TheBurstCountField) {
  f.CheckBoxBURST->click();
  ASSERT_TRUE(f.EditTN->isEnabled());
  EXPECT_EQ(f.EditTN->Color(), kWindow);
  EXPECT_EQ(f.LabelBURST->text(), "BURST");
  // The rows build on each other, so their order matters: a refused text leaves the count of the
  // last accepted one. The count begins at 100, and "ABC" and "-1" still find the 65535 set before
  // them. Yellow marks a number outside 1 to 65535 and red a text that is no number. Leading
  // blanks and hexadecimal with $ are accepted, so "$FF" is 255.
  struct TCase {
    const char* text;
    QColor color;
    std::int32_t count;
  } cases[] = {{"0", kYellow, 100},   {"65536", kYellow, 100}, {"65535", kWindow, 65535},
               {"ABC", kRed, 65535},  {"-1", kYellow, 65535},  {"$FF", kWindow, 255},
               {"  12", kWindow, 12}, {"", kRed, 12}};
  Press(f.EditTN);
  for (const auto& c : cases) {
    Paste(f.EditTN, c.text);
    EXPECT_EQ(f.EditTN->Color(), c.color) << c.text;
    EXPECT_EQ(f.State.BurstCount, c.count) << c.text;
  }
  Paste(f.EditTN, "77");
  ExpectDisplay("Count", "      77", "");
  // Leaving and pressing the field again makes a new entry, so that "77" is the text Esc returns
  // to.
  Activate();
  Press(f.EditTN);
  QTest::keyClick(f.EditTN, Qt::Key_End);
  // The 9 makes a valid 779 on the way, and the capital A then spoils it. A count of 77 after Esc
  // thus shows that the restored text went through the rule again, not just into the field.
  QTest::keyClicks(f.EditTN, "9a");
  EXPECT_EQ(f.EditTN->text(), "779A");
  EXPECT_EQ(f.EditTN->Color(), kRed);
  QTest::keyClick(f.EditTN, Qt::Key_Escape);
  EXPECT_EQ(f.EditTN->text(), "77") << "Esc restores the text it had on entry";
  EXPECT_EQ(f.State.BurstCount, 77);
  EXPECT_TRUE(commands.empty()) << "Enter in EditTN starts nothing";
  PressEnter(f.EditTN);
  EXPECT_TRUE(commands.empty());

  // Leaving burst mode locks the field but keeps its text, so the count is still there when the
  // mode is chosen again.
  f.CheckBoxBURST->click();
  EXPECT_FALSE(f.EditTN->isEnabled());
  EXPECT_EQ(f.EditTN->Color(), kSilver);
  EXPECT_EQ(f.EditTN->text(), "77");
  EXPECT_EQ(f.LabelBURST->text(), "CONT.");
}

}  // namespace
}  // namespace ruva::pulsegen
