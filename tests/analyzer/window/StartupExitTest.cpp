/*
 * Runs the form through start-up, port choice, reset and exit, with a port that records its calls
 * and a work directory for RUVA.CFG. Start-up takes the port from that file, opens it and resets
 * the instrument by holding DTR low for some timer ticks. Events are still handled during that
 * wait, so a test can close the window or press EXIT in the middle of it. port.onCall shows the
 * window's state while a call is made, port.log the order of calls afterwards. EXIT stores the
 * port as one raw byte; closing by the frame stores nothing.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include "analyzer/FormFixture.h"
#include "analyzer/window/StartupExit.h"
#include "platform/Controls.h"

namespace ruva::analyzer {
namespace {

using ruva::platform::TLedColor;

class Startup : public test::FormFixture {};

// Returns the position of the checked port item, 0 to 3, or -1 when none is checked. A second
// checked item fails the test, but the loop goes on and returns the last one found.
int CheckedComItem(TForm1& f) {
  int checked = -1;
  for (int i = 0; i < 4; ++i)
    if (f.ComItems[i]->isChecked()) {
      EXPECT_EQ(checked, -1) << "at most one port is checked";
      checked = i;
    }
  return checked;
}

TEST_F(Startup, StateAndWindowAfterStartup) {
  TForm1& f = Make();
  EXPECT_EQ(f.windowTitle(), "RuVA v0.21/ra");
  EXPECT_TRUE(f.RadioButton6->isChecked());
  EXPECT_EQ(f.Edit_Triggerword->text(), "XXXXXXXX");
  EXPECT_EQ(f.ComboBox1->currentText(), " 10 us");
  EXPECT_EQ(f.ComboBox2->currentText(), "12,5 %");
  EXPECT_EQ(f.Label8->text(), "CH 0");
  EXPECT_EQ(f.Label8->palette().color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_EQ(f.Label22->text(), "0");
  EXPECT_EQ(f.Label23->text(), "2047");
  EXPECT_EQ(f.LED1->Color(), TLedColor::lcGreen);
  EXPECT_FALSE(f.LED1->Lit());
  EXPECT_TRUE(f.ButtonStart->isEnabled());
  EXPECT_FALSE(f.ButtonBreak->isEnabled());
  EXPECT_EQ(CheckedComItem(f), 1);

  const TAnalyzerState& s = f.State;
  EXPECT_EQ(s.TriggerValue, 0xFF);
  EXPECT_EQ(s.TriggerMask, 0xFF);
  EXPECT_EQ(s.PreTriggerCode, 7);
  // List position 1 is the default, so the offset is 1 * 256 samples and the code 8 - 1 = 7.
  EXPECT_EQ(s.PreTriggerOffset, 256);
  EXPECT_EQ(s.ClockDivider, 20);
  EXPECT_EQ(s.ClockRange, 2);
  EXPECT_EQ(s.SampleTime, 10);
  EXPECT_EQ(s.TimeUnit.Str(), "us");
  EXPECT_EQ(s.SourceMode, 0);
  EXPECT_EQ(s.Acquiring, 0);
  EXPECT_EQ(s.AutoRepeat, 0);
  EXPECT_EQ(s.ScreenLock, 0);
  EXPECT_EQ(s.ViewFirst, 0);
  EXPECT_EQ(s.ViewLast, 2047);
  EXPECT_EQ(s.Cursor1, 0);
  EXPECT_EQ(s.Cursor2, 2047);
  // The low DTR pulse lasts at least six ticks, so a smaller count would mean that the reset did
  // not run its full length.
  EXPECT_GE(s.TimerTicks, 6) << "the instrument was reset";
  // Untouched by start-up: still as at program start.
  EXPECT_EQ(s.ReceiveIndex, 0);
  EXPECT_EQ(s.StatusByte, 0);
  EXPECT_TRUE(s.Remarks.Empty());
  EXPECT_TRUE(s.CaptureFileName.Empty());
  EXPECT_TRUE(std::all_of(s.Samples.begin(), s.Samples.end(), [](auto b) { return b == 0; }));
  EXPECT_EQ(port.openDevice, "/dev/ttyS1");
}

TEST_F(Startup, StateBeforeStartupIsAllZero) {
  TForm1& f = Make(/*startup=*/false);
  const TAnalyzerState& s = f.State;
  // The OR is 0 only if all five fields are 0.
  EXPECT_EQ(s.TriggerValue | s.TriggerMask | s.PreTriggerCode | s.ClockDivider | s.SourceMode, 0);
  EXPECT_EQ(s.SampleTime, 0);
  EXPECT_TRUE(s.TimeUnit.Empty());
  EXPECT_EQ(f.windowTitle(), "RuVA");
  // 255 stands for a list without a selection.
  EXPECT_EQ(ruva::platform::ItemIndex(*f.ComboBox1), 255);
  EXPECT_EQ(ruva::platform::ItemIndex(*f.ComboBox2), 255);
  EXPECT_EQ(CheckedComItem(f), -1);
}

struct TConfigCase {
  const char* name;
  // nullopt means that no file is written at all; an empty string makes a file of zero length.
  std::optional<std::string> file;
  int checked;         // menu item checked after start-up, -1 none
  const char* opened;  // device opened and reset
  // A raw byte, not a digit: port 2 is stored as 0x02.
  char written;        // RUVA.CFG after EXIT
};

class StartupConfig : public test::FormFixture,
                      public ::testing::WithParamInterface<TConfigCase> {};

TEST_P(StartupConfig, SelectsOpensResetsAndExitStores) {
  const TConfigCase& c = GetParam();
  // The file has to exist before Make(), which runs the start-up that reads it.
  if (c.file) dir.Write("RUVA.CFG", *c.file);
  TForm1& f = Make();
  EXPECT_EQ(CheckedComItem(f), c.checked);
  EXPECT_EQ(port.openDevice, c.opened);
  EXPECT_NE(std::find(port.log.begin(), port.log.end(), "dtr 0"), port.log.end()) << "reset ran";
  f.ButtonExitClick();
  EXPECT_EQ(dir.Read("RUVA.CFG"), std::string(1, c.written));
  EXPECT_FALSE(port.IsOpen());
}

// Only the first byte of the file counts, so "long" selects port 0 despite the bytes after it. In
// "above3" the value 7 checks no item, yet port 1 is opened and stored. The explicit lengths keep
// the zero byte of "long" in the string.
INSTANTIATE_TEST_SUITE_P(
    Files, StartupConfig,
    ::testing::Values(TConfigCase{"missing", std::nullopt, 1, "/dev/ttyS1", 1},
                      TConfigCase{"empty", std::string(), 1, "/dev/ttyS1", 1},
                      TConfigCase{"com3", std::string("\x02", 1), 2, "/dev/ttyS2", 2},
                      TConfigCase{"above3", std::string("\x07", 1), -1, "/dev/ttyS1", 1},
                      TConfigCase{"long", std::string("\x00\x03\x03", 3), 0, "/dev/ttyS0", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A port that cannot be opened still counts as chosen: item 3 stays checked, the link reports 3
// and EXIT stores 3.
TEST_F(Startup, MissingPortIsCheckedClosedAndStoredWithoutMessage) {
  TForm1& f = Make();
  f.COM41->trigger();
  EXPECT_EQ(CheckedComItem(f), 3);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(f.Link().ComPort(), 3);
  f.Exit1->trigger();
  EXPECT_EQ(dir.Read("RUVA.CFG"), "\x03");
}

TEST_F(Startup, ChoosingTheSamePortReopensAndResets) {
  TForm1& f = Make();
  // Start-up has already logged an open and a reset; clearing the log leaves just the calls of the
  // second choice, whose exact order is compared.
  port.log.clear();
  f.COM21->trigger();  // already checked: the click unchecks it, the handler checks it again
  EXPECT_EQ(CheckedComItem(f), 1);
  EXPECT_EQ(port.log, (std::vector<std::string>{"close", "open /dev/ttyS1", "flush", "dtr 0",
                                                "dtr 1", "rts 1"}));
}

TEST_F(Startup, ResetShowsItsStatesAndRestoresStart) {
  TForm1& f = Make();
  // Auto-repeat, acquiring and BREAK are switched on first, so that the hook can see the reset
  // switch them off.
  ruva::analyzer::SetAutoRepeat(f, true);
  f.State.Acquiring = 1;
  f.ButtonBreak->setEnabled(true);
  // The choice returns only after the reset is over, so the states in between are visible only
  // from inside the port call. The flag proves that the hook's checks ran at all.
  bool seen = false;
  port.onCall = [&](const std::string& call) {
    if (call != "dtr 0") return;
    seen = true;
    EXPECT_EQ(f.LED1->Color(), TLedColor::lcYellow);
    EXPECT_TRUE(f.LED1->Lit());
    EXPECT_FALSE(f.ButtonStart->isEnabled());
    EXPECT_FALSE(f.ButtonBreak->isEnabled());
    EXPECT_EQ(f.State.AutoRepeat, 0);
    EXPECT_EQ(f.State.Acquiring, 0);
  };
  f.COM31->trigger();
  EXPECT_TRUE(seen);
  EXPECT_EQ(f.LED1->Color(), TLedColor::lcGreen);
  EXPECT_FALSE(f.LED1->Lit());
  EXPECT_TRUE(f.ButtonStart->isEnabled());
  EXPECT_FALSE(f.ButtonBreak->isEnabled());
}

// Measured by the timer itself and by the wall clock, not by the counter that
// sets the pulse's deadline.
TEST_F(Startup, DtrIsLowForAtLeastSixTicks) {
  // Start-up is held back so that the interval, the tick counter and the hook are in place before
  // FormActivate() makes the first reset.
  TForm1& f = Make(false);
  f.Timer1->setInterval(5);
  int timeouts = 0, low = -1, high = -1;
  QObject::connect(f.Timer1, &QTimer::timeout, [&] { ++timeouts; });
  QElapsedTimer clock;
  qint64 lowAt = 0, highAt = 0;
  port.onCall = [&](const std::string& call) {
    if (call == "dtr 0") low = timeouts, lowAt = clock.elapsed();
    if (call == "dtr 1") high = timeouts, highAt = clock.elapsed();
  };
  clock.start();
  f.FormActivate();
  // -1 would mean that DTR was never pulled low.
  ASSERT_GE(low, 0);
  EXPECT_GE(high - low, 6);
  // Six intervals of 5 ms are 30 ms. The clock counts whole milliseconds, so the difference of two
  // readings can come out one lower, hence 29.
  EXPECT_GE(highAt - lowAt, 6 * 5 - 1);  // a precise timer never fires early
  // The timer runs only while something waits for it.
  EXPECT_FALSE(f.Timer1->isActive());
}

struct THostCase {
  double version;
  bool tenPoint;
};

class StartupHostFont : public test::FormFixture,
                        public ::testing::WithParamInterface<THostCase> {};

TEST_P(StartupHostFont, OldHostsGetTheTenPointFont) {
  // Must be set before Make(), because start-up picks the font. Qt returns -1 for a point size
  // when the font was set in pixels, and the reverse, so each branch asks for the unit it expects.
  hostVersion = GetParam().version;
  TForm1& f = Make();
  if (GetParam().tenPoint)
    EXPECT_EQ(f.Edit_Triggerword->font().pointSize(), 10);
  else
    EXPECT_EQ(f.Edit_Triggerword->font().pixelSize(), 15);
}

// 3.94 and 3.95 lie on either side of the limit; 3.95 itself no longer gets the ten-point font.
INSTANTIATE_TEST_SUITE_P(Hosts, StartupHostFont,
                         ::testing::Values(THostCase{3.10, true}, THostCase{3.94, true},
                                           THostCase{3.95, false}, THostCase{10.0, false}));

// The minor number is divided by 100, not by 10: 3 and 95 give 3 + 0.95.
TEST(HostVersion, MajorPlusMinorHundredths) {
  EXPECT_DOUBLE_EQ(HostVersionFrom(3, 10), 3.1);
  EXPECT_DOUBLE_EQ(HostVersionFrom(3, 95), 3.95);
}

// Activation events arrive whenever the user comes back to the window. A second start-up would put
// the trigger value back to 0xFF and the clock to 10 us, so 0x12 and position 9 serve as markers,
// and the count of opens shows that the port was left alone.
TEST_F(Startup, RunsOnTheFirstActivationOnly) {
  TForm1& f = Make(false);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&f, &activate);
  ASSERT_TRUE(f.StartupDone());
  f.State.TriggerValue = 0x12;
  Choose(f.ComboBox1, 9);
  const auto opens = std::count_if(port.log.begin(), port.log.end(),
                                   [](const std::string& s) { return s.rfind("open", 0) == 0; });
  QApplication::sendEvent(&f, &activate);  // after a message box, or a switch back
  EXPECT_EQ(f.State.TriggerValue, 0x12);
  EXPECT_EQ(f.ComboBox1->currentText(), "  1 ms");
  EXPECT_EQ(std::count_if(port.log.begin(), port.log.end(),
                          [](const std::string& s) { return s.rfind("open", 0) == 0; }),
            opens);
}

// Port 0 is chosen after start-up, so EXIT would have stored 0x00; the unchanged 0x02 shows that
// the frame's close skips the storing.
TEST_F(Startup, ClosingByTheFrameLeavesTheConfigAsItWas) {
  dir.Write("RUVA.CFG", "\x02");
  TForm1& f = Make();
  f.COM11->trigger();
  f.close();
  EXPECT_EQ(dir.Read("RUVA.CFG"), "\x02");
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(Startup, ClosingDuringAResetEndsTheWait) {
  TForm1& f = Make();
  f.Timer1->setInterval(60000);  // the reset would never end by itself
  // The single shot fires inside the event loop that the reset runs while it waits. If close() did
  // not end that wait, trigger() would hang here for several ticks of a minute each.
  QTimer::singleShot(20, &f, [&] { f.close(); });
  f.COM21->trigger();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(f.Ticks().ActiveWaits(), 0);
  EXPECT_FALSE(f.Timer1->isActive());
  EXPECT_FALSE(dir.Exists("RUVA.CFG"));
}

// The new port is already selected when the reset begins, so EXIT in the middle of it stores 2 and
// not the start-up port 1.
TEST_F(Startup, ExitDuringAResetStoresThePortAndEnds) {
  TForm1& f = Make();
  f.Timer1->setInterval(60000);
  QTimer::singleShot(20, &f, [&] { f.Button7->click(); });
  f.COM31->trigger();
  EXPECT_EQ(dir.Read("RUVA.CFG"), "\x02");
  EXPECT_FALSE(f.isVisible());
  EXPECT_FALSE(port.IsOpen());
}

// After the device went away nothing reopens it behind the user's back: the
// port stays closed until START or a port choice, and EXIT still stores it.
TEST_F(Startup, LostDeviceIsReportedOnceAndThePortStaysClosed) {
  TForm1& f = Make();
  int lost = 0;
  QObject::connect(&f, &TForm1::portLost, [&] { ++lost; });
  // From here on an entry in the log means that something touched the port after start-up.
  port.log.clear();
  port.Lose();
  // The condition is never true, so three full ticks pass, with the timer running and events
  // handled.
  f.Ticks().TimedWait(3, [] { return false; });
  f.Panel1Rept->clicked();
  f.ZoomIn->click();
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(f.Link().IsOpen());
  // The message is evaluated only on failure, when the log has an entry, so front() is never
  // called on an empty log.
  EXPECT_TRUE(port.log.empty()) << port.log.front();
  f.Exit1->trigger();
  EXPECT_EQ(dir.Read("RUVA.CFG"), "\x01");
}

}  // namespace
}  // namespace ruva::analyzer
