// Start commands, the stop byte and the waits for the instrument's answer,
// with the LED and status text of every outcome, and the nested paths.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "pulsegen/PulseFormFixture.h"

namespace ruva::pulsegen {
namespace {

using ruva::platform::TLedColor;
using test::Later;
using test::TBytes;

// Declared ahead of its definition so that the fixture's member below can call it.
void ExpectOutcome(TForm1& f, const char* label, TLedColor color);

class DeviceCommands : public test::PulseFormFixture {
 protected:
  TForm1& f = Make();

  void ExpectIdleOutcome(const char* label, TLedColor color) { ExpectOutcome(f, label, color); }
};

// Checks what a finished wait leaves behind, whether it ended well or badly: the LED keeps the
// outcome's colour but is unlit, nothing runs, BREAK is off and the timer is stopped. START comes
// back only if the settings are valid.
void ExpectOutcome(TForm1& f, const char* label, TLedColor color) {
  EXPECT_EQ(f.Label3->text(), label);
  EXPECT_EQ(f.LED1->Color(), color);
  EXPECT_FALSE(f.LED1->Lit());
  EXPECT_EQ(f.State.Running, 0);
  EXPECT_FALSE(f.ButtonBREAK->isEnabled());
  EXPECT_EQ(f.ButtonSTART->isEnabled(), f.State.SettingsInvalid == 0);
  EXPECT_FALSE(f.Timer1->isActive());
}

// A command is three 16-bit values, low byte first, and a mode byte. Each value is 65536 minus its
// count: 1997 gives 0xF833, sent as 33 F8, and the burst count 100 gives 0xFF9C. In the first
// range a time has four counts per us less 3, so 20 us is 77; in range 2 a count is 125 us, so
// 20000 us is 160 and 500 us is 4. The burst count is sent in continuous mode too.
TEST_F(DeviceCommands, StartCommandBytes) {
  struct TCase {
    const char* what;
    std::function<void(TForm1&)> set;
    TBytes bytes;
  } cases[] = {
      {"start-up values", [](TForm1&) {}, {0x33, 0xF8, 0x33, 0xF8, 0x9C, 0xFF, 0x0A}},
      {"burst, 77 and 77, one pulse",
       [](TForm1& f) {
         Paste(f.EditTI, "20");  // Pw locked: Tp follows
         f.CheckBoxBURST->click();
         Paste(f.EditTN, "1");
       },
       {0xB3, 0xFF, 0xB3, 0xFF, 0xFF, 0xFF, 0x0B}},
      {"range 2, 160 and 4",
       [](TForm1& f) {
         f.RadioButtonLockTP->click();
         Paste(f.EditTI, "20000");
       },
       {0x60, 0xFF, 0xFC, 0xFF, 0x9C, 0xFF, 0x0C}},
      {"burst count 65535",
       [](TForm1& f) {
         f.CheckBoxBURST->click();
         Paste(f.EditTN, "65535");
       },
       {0x33, 0xF8, 0x33, 0xF8, 0x01, 0x00, 0x0B}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets its own rig, because the locks, the burst switch and the entries of one row
    // would carry over into the next.
    test::TPulseRig rig;
    TForm1& g = rig.Make();
    c.set(g);
    // ButtonSTARTClick returns only when its wait is over. A burst is ended by the instrument, but
    // continuous output needs BREAK, and that must be arranged before the start.
    if (!g.CheckBoxBURST->isChecked()) rig.WhenStarted([&g] { g.ButtonBREAK->click(); });
    g.ButtonSTARTClick();
    ASSERT_EQ(rig.commands.size(), 1u);
    EXPECT_EQ(rig.LastCommand(), c.bytes);
    EXPECT_EQ(g.State.ModeByte, c.bytes[6]);
    ExpectOutcome(g, "Idle", TLedColor::lcGreen);
  }
}

// By the time ButtonSTARTClick returns, the answer D has arrived and ended the wait, so the checks
// can follow directly and no stop byte was needed.
TEST_F(DeviceCommands, ABurstEndsWithTheInstrumentsDone) {
  f.CheckBoxBURST->click();
  f.ButtonSTARTClick();
  EXPECT_EQ(breaks, 0);
  EXPECT_EQ(f.State.StatusByte, 'D');
  ExpectIdleOutcome("Idle", TLedColor::lcGreen);
  // The last nine log entries run from the flush to the writeout, with seven between them, the
  // length of a command.
  const std::vector<std::string> tail(port.log.end() - 9, port.log.end());
  EXPECT_EQ(tail.front(), "flush") << "both queues emptied before the command";
  EXPECT_EQ(tail.back(), "writeout") << "the command goes out before the wait";
}

// The checks on the running state sit in callbacks because the code after ButtonSTARTClick runs
// only once the output has ended. The inner callback is set before the BREAK click, since that
// click sends the stop byte it reacts to.
TEST_F(DeviceCommands, AContinuousOutputRunsUntilBreakIsAnswered) {
  WhenStarted([this] {
    EXPECT_EQ(f.Label3->text(), "Running");
    EXPECT_EQ(f.LED1->Color(), TLedColor::lcRed);
    EXPECT_FALSE(f.ButtonSTART->isEnabled());
    EXPECT_TRUE(f.ButtonBREAK->isEnabled());
    EXPECT_EQ(f.State.Running, 1);
    EXPECT_EQ(f.State.StatusByte, 0x20);
    WhenStopSent([this] {
      EXPECT_EQ(f.Label3->text(), "BREAK");
      EXPECT_EQ(f.LED1->Color(), TLedColor::lcYellow);
    });
    f.ButtonBREAK->click();
  });
  f.ButtonSTARTClick();
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(port.sent.back(), 0x00);
  ExpectIdleOutcome("Idle", TLedColor::lcGreen);
}

TEST_F(DeviceCommands, ASilentInstrumentAfterTheStopByteIsReset) {
  answerBreaks = false;
  std::uint64_t dtrDown = 0, dtrUp = 0;
  bool litDuringReset = false;
  // The fixture's own hook is kept and called first, because the rig's reactions to port calls
  // hang on it; replacing it outright would cut them off.
  auto chained = port.onCall;
  port.onCall = [&, chained](const std::string& call) {
    chained(call);
    if (call == "dtr 0") dtrDown = f.Ticks().Now(), litDuringReset = f.LED1->Lit();
    if (call == "dtr 1") dtrUp = f.Ticks().Now();
  };
  // Compared as a difference, so that DTR drops from before the start do not matter.
  const int dropsBefore = DtrDrops();
  WhenStarted([this] { f.ButtonBREAK->click(); });
  f.ButtonSTARTClick();
  EXPECT_EQ(DtrDrops(), dropsBefore + 1);
  EXPECT_TRUE(litDuringReset);
  EXPECT_GE(dtrUp - dtrDown, 6u) << "DTR low for at least 6 ticks";
  EXPECT_GE(f.State.TimerTicks, 6);
  ExpectIdleOutcome("NoConnect", TLedColor::lcYellow);
}

// The byte X is stored as the status and ends the wait, but only D counts as success. Unlike a
// missing answer to the stop byte, this leads to no DTR reset.
TEST_F(DeviceCommands, AnAnswerOtherThanDoneEndsTheWaitWithNoConnect) {
  answer = 'X';
  f.CheckBoxBURST->click();
  const int drops = DtrDrops();
  f.ButtonSTARTClick();
  EXPECT_EQ(f.State.StatusByte, 'X');
  EXPECT_EQ(DtrDrops(), drops) << "no reset after a start";
  ExpectIdleOutcome("NoConnect", TLedColor::lcYellow);
}

TEST_F(DeviceCommands, InvalidSettingsSendNothingAndChangeNothing) {
  f.RadioButtonLockTP->click();
  Paste(f.EditTI, "0");
  ASSERT_EQ(f.State.SettingsInvalid, 1);
  ASSERT_FALSE(f.ButtonSTART->isEnabled());
  const auto sent = port.sent.size();
  PressEnter(f.EditPER);  // Enter starts too
  // The handler is called directly, as a click on the disabled button would do nothing and so
  // would not test the handler's own check.
  f.ButtonSTARTClick();
  EXPECT_EQ(port.sent.size(), sent);
  EXPECT_EQ(f.Label3->text(), "NoConnect");
  EXPECT_EQ(f.LED1->Color(), TLedColor::lcYellow);
  EXPECT_EQ(f.EditTI->text(), "500.000") << "the last valid time is shown again";
  // START stays off even though the field shows a valid time again.
  EXPECT_FALSE(f.ButtonSTART->isEnabled());
}

// Two starts are nested. Enter, pressed inside the first wait, stops the output and sends a second
// command with a wait of its own, which the inner callback ends with BREAK. That callback must be
// in place before Enter is pressed. The count 997 goes out as 65536 - 997 = 0xFC1B, low byte 1B
// first.
TEST_F(DeviceCommands, EnterInAValueFieldWhileRunningStopsAndStartsAgain) {
  WhenStarted([this] {
    WhenStarted([this] { f.ButtonBREAK->click(); });  // the inner start runs continuously too
    Paste(f.EditTP, "250");
    PressEnter(f.EditTP);
  });
  f.ButtonSTARTClick();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(breaks, 2) << "the running output is stopped before the new command";
  EXPECT_EQ(commands[1][0], 0x1B) << "Pw locked: Ti follows to 250 us (count 997)";
  EXPECT_EQ(commands[1][2], 0x1B);
  ExpectIdleOutcome("Idle", TLedColor::lcGreen);
}

// The click stops the output and switches the mode in one go, but starts no burst by itself.
TEST_F(DeviceCommands, TheBurstSwitchStopsARunningOutput) {
  WhenStarted([this] { f.CheckBoxBURST->click(); });
  f.ButtonSTARTClick();
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(f.LabelBURST->text(), "BURST");
  EXPECT_TRUE(f.EditTN->isEnabled());
  ExpectIdleOutcome("Idle", TLedColor::lcGreen);
}

// Esc arrives while the stop byte's answer is still awaited. Its reset does not cancel that wait,
// which runs out and resets once more, hence two drops.
TEST_F(DeviceCommands, EscOnTheWindowDuringTheStopWaitResetsInsideIt) {
  answerBreaks = false;
  const int drops = DtrDrops();
  WhenStarted([this] {
    WhenStopSent([this] {
      Activate();
      QTest::keyClick(&f, Qt::Key_Escape);
    });
    f.ButtonBREAK->click();
  });
  f.ButtonSTARTClick();
  EXPECT_EQ(DtrDrops(), drops + 2) << "Esc's reset, then the one for the missing answer";
  EXPECT_GE(f.State.TimerTicks, 6);
  ExpectIdleOutcome("NoConnect", TLedColor::lcYellow);
}

// A key other than Esc, pressed on the form itself, gives up the wait: no stop byte goes out and
// the port stays open, yet the outcome reads NoConnect.
TEST_F(DeviceCommands, AKeyOnTheWindowEndsTheWaitWithoutSending) {
  WhenStarted([this] {
    Activate();
    QTest::keyClick(&f, Qt::Key_A);
  });
  f.ButtonSTARTClick();
  EXPECT_EQ(breaks, 0);
  EXPECT_TRUE(f.Link().IsOpen());
  ExpectIdleOutcome("NoConnect", TLedColor::lcYellow);
}

TEST_F(DeviceCommands, KeysTypedIntoAFieldDoNotReachTheWindow) {
  const int drops = DtrDrops();
  WhenStarted([this] {
    // The count field is disabled in continuous mode, so it is enabled by hand to be able to take
    // the focus and the keys.
    f.EditTN->setEnabled(true);
    f.EditTN->setFocus();
    QTest::keyClick(f.EditTN, Qt::Key_Escape);
    QTest::keyClick(f.EditTN, Qt::Key_A);
    // Still running: on the form itself, either of these keys would have had an effect on the
    // wait.
    EXPECT_EQ(f.State.Running, 1);
    f.ButtonBREAK->click();
  });
  f.ButtonSTARTClick();
  EXPECT_EQ(DtrDrops(), drops);
  ExpectIdleOutcome("Idle", TLedColor::lcGreen);
}

TEST_F(DeviceCommands, ClosingOrExitWhileRunningClosesThePortWithoutAStopByte) {
  for (bool exitButton : {false, true}) {
    SCOPED_TRACE(exitButton ? "EXIT" : "close");
    // Each round closes its window and port, so each needs a new rig.
    test::TPulseRig rig;
    TForm1& g = rig.Make();
    rig.WhenStarted([&g, exitButton] {
      if (exitButton)
        g.ButtonEXIT->click();
      else
        g.close();
    });
    g.ButtonSTARTClick();
    EXPECT_EQ(rig.breaks, 0);
    EXPECT_FALSE(g.Link().IsOpen());
    EXPECT_EQ(rig.port.log.back(), "close");
    EXPECT_EQ(g.State.Running, 0);
    EXPECT_EQ(g.Label3->text(), "NoConnect");
  }
}

TEST_F(DeviceCommands, TheDeviceGoingAwayEndsTheWait) {
  WhenStarted([this] { port.Lose(); });
  f.ButtonSTARTClick();
  EXPECT_FALSE(f.Link().IsOpen());
  ExpectIdleOutcome("NoConnect", TLedColor::lcYellow);
  // The outcome left BREAK disabled, and a disabled button ignores click. Enabling it by hand lets
  // the click reach the handler, which must cope with the closed port.
  f.ButtonBREAK->setEnabled(true);
  f.ButtonBREAK->click();  // the port is closed: nothing happens
  EXPECT_EQ(f.Label3->text(), "NoConnect");
}

}  // namespace
}  // namespace ruva::pulsegen
