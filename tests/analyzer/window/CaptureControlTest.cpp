// START, BREAK, AUTO-REPT and the test patterns on a real window with a fake
// port that answers as scripted.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "analyzer/FormFixture.h"
#include "analyzer/window/ChartHost.h"
#include "link/WireContract.h"

namespace ruva::analyzer {
namespace {

using ruva::platform::TLedColor;
using test::ExpectIdle;
using Bytes = std::vector<std::uint8_t>;

// A capture test scripts one answer per command and then clicks a control whose handler waits
// while events keep running. The port's write-out marks a command as sent and queues the next
// answer, which therefore arrives inside that wait; when click() returns, the exchange is over and
// the bytes sent, form state, labels and port log can be checked. Ready() has to come before the
// first click, since it installs this hook and discards the start-up traffic. Replies are a status
// byte followed by a full buffer of samples.
Bytes Samples(std::uint8_t seed) {
  Bytes s(kSampleCount);
  // The cast wraps, so with seed 3 index 36 holds 255 and index 37 holds 6. Different small seeds
  // differ at every index, which lets a single sample tell which reply was stored.
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return s;
}

Bytes Reply(std::uint8_t status, const Bytes& samples) {
  Bytes r(1 + samples.size());
  r[0] = status;
  std::copy(samples.begin(), samples.end(), r.begin() + 1);
  return r;
}

// The last piece holds what is left: 2049 bytes in hundreds make twenty full chunks and one of 49.
// A size of 0 would never advance the loop.
std::vector<Bytes> Chunks(const Bytes& bytes, std::size_t size) {
  std::vector<Bytes> out;
  for (std::size_t at = 0; at < bytes.size(); at += size)
    out.emplace_back(
        bytes.begin() + static_cast<std::ptrdiff_t>(at),
        bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, bytes.size())));
  return out;
}

// Scripted answers run in the order the commands leave, whichever control sent them, so a BREAK
// during an arm uses up the second entry.
class Capture : public test::FormFixture {
 protected:
  // What the instrument does after each command has left (the port's write-out).
  std::vector<std::function<void()>> onCommand;
  // Counts write-outs and serves as the index into onCommand; it also goes on counting commands
  // that have no entry.
  int commands = 0;

  // The form is made first and the log cleared last, so offsets into port.sent start at the test's
  // own first command.
  TForm1& Ready() {
    TForm1& f = Make();
    port.onCall = [this](const std::string& call) {
      if (call != "writeout") return;
      const int n = commands++;
      // A missing or empty entry means the instrument stays silent. The answer is queued and not
      // run at once, because the sender is still inside its write-out and has not begun to wait.
      // With the form as context, a pending answer is dropped if the form is destroyed.
      if (n < static_cast<int>(onCommand.size()) && onCommand[n])
        QTimer::singleShot(0, form.get(), onCommand[n]);
    };
    port.sent.clear();
    port.log.clear();
    return f;
  }
  // Chunks delivered one event apart, as the receive poll would.
  void Deliver(std::vector<Bytes> chunks) {
    // The chunks are shared because Deliver returns after the first one, while later timers still
    // need the rest.
    auto shared = std::make_shared<std::vector<Bytes>>(std::move(chunks));
    auto step = std::make_shared<std::function<void(std::size_t)>>();
    // The step holds itself weakly; the pending timer holds it, so it ends
    // with the last chunk instead of keeping itself alive.
    *step = [this, shared, weak = std::weak_ptr(step)](std::size_t i) {
      if (i >= shared->size()) return;
      port.Inject((*shared)[i]);
      if (auto next = weak.lock()) QTimer::singleShot(0, form.get(), [next, i] { (*next)(i + 1); });
    };
    (*step)(0);
  }
  // An arm command is seven bytes, so repeated arms start at 0, 7 and 14. If too little was sent
  // the result is empty, and a comparison fails instead of reading past the end.
  Bytes Sent(std::size_t from, std::size_t count = 7) const {
    if (port.sent.size() < from + count) return {};
    return Bytes(port.sent.begin() + static_cast<std::ptrdiff_t>(from),
                 port.sent.begin() + static_cast<std::ptrdiff_t>(from + count));
  }
  // The whole entry has to match, argument included: "open /dev/ttyS1" is not found by "open".
  bool Logged(const std::string& call) const {
    return std::find(port.log.begin(), port.log.end(), call) != port.log.end();
  }
};

// set prepares the form and may be empty; start is the action that sends the command, a click on
// START or a pattern's menu entry.
struct TArmCase {
  const char* name;
  std::function<void(TForm1&)> set;
  std::function<void(TForm1&)> start;
  Bytes command;
  QString fieldAfter;
};

class ArmCommand : public Capture, public ::testing::WithParamInterface<TArmCase> {};

TEST_P(ArmCommand, SendsTheSettingsAndNormalisesTheField) {
  TForm1& f = Ready();
  // Capturing by reference is sound here, as the click does not return until the answer has been
  // delivered.
  onCommand = {[&] { port.Inject(Reply('D', Samples(1))); }};
  // A file name in the title shows which starts replace it: START puts back the plain title, and a
  // pattern leaves it alone.
  f.setWindowTitle("RuVA - CAPTURE.DAT");
  // Calling an empty std::function throws, so cases without preparation are skipped here.
  if (GetParam().set) GetParam().set(f);
  GetParam().start(f);
  EXPECT_EQ(Sent(0), GetParam().command);
  EXPECT_EQ(port.sent.size(), 7u);
  EXPECT_EQ(f.Edit_Triggerword->text(), GetParam().fieldAfter);
  EXPECT_TRUE(f.Edit_Triggerword->isEnabled());
  // The last command byte is the mode; 7, 8 and 9 are the patterns in the cases below, and the
  // ordinary starts use lower values.
  const bool pattern = GetParam().command[6] >= 7;
  EXPECT_EQ(f.windowTitle(), pattern ? "RuVA - CAPTURE.DAT" : "RuVA v0.21/ra");
  if (pattern) {
    EXPECT_EQ(f.State.SourceMode, 0);
  }
  ExpectIdle(f);
}

auto clickStart = [](TForm1& f) { f.ButtonStart->click(); };
// Real key clicks are used so that the word passes through the field's input handling, and the old
// text is cleared so that nothing of it remains.
auto typeWord = [](const char* word) {
  return [word](TForm1& f) {
    f.Edit_Triggerword->clear();
    QTest::keyClicks(f.Edit_Triggerword, word);
  };
};

INSTANTIATE_TEST_SUITE_P(Cases, ArmCommand,
                         ::testing::Values(TArmCase{"StartupSettings",
                                                    {},
                                                    clickStart,
                                                    {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x00},
                                                    "XXXXXXXX"},
                                           TArmCase{"WordClockPreTrigger",
                                                    [](TForm1& f) {
                                                      // The leftmost character is the top bit. H and L
                                                      // count as 1 and 0, and an X sets its bit in both
                                                      // bytes: 1 0 X 0 1 0 1 X gives the value 10101011
                                                      // (0xAB) and the mask 00100001 (0x21).
                                                      typeWord("10X0HL1X")(f);
                                                      test::FormFixture::Choose(f.ComboBox1,
                                                                                9);  // "  1 ms"
                                                      test::FormFixture::Choose(f.ComboBox2,
                                                                                4);  // "50,0 %"
                                                    },
                                                    clickStart,
                                                    {0xAB, 0x21, 0xFA, 0x03, 0x04, 0x04, 0x00},
                                                    "10X0101X"},
                                           TArmCase{"ShortWordIsPaddedWithX",
                                                    typeWord("01"),
                                                    clickStart,
                                                    {0xFD, 0xFC, 0x14, 0x02, 0x07, 0x07, 0x00},
                                                    "XXXXXX01"},
                                           TArmCase{"ExtTriggerKeepsItsText",
                                                    [](TForm1& f) { f.RadioButton1->click(); },
                                                    clickStart,
                                                    {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x03},
                                                    "  EXT.  "},
                                           TArmCase{"StateModeLeavesTheFieldEnabled",
                                                    [](TForm1& f) { f.RadioButton5->click(); },
                                                    clickStart,
                                                    {0xFF, 0xFF, 0x00, 0x00, 0x08, 0x08, 0x05},
                                                    "XXXXXXXX"},
                                           TArmCase{"AA55Pattern",
                                                    {},
                                                    [](TForm1& f) { f.AA55Pattern1->trigger(); },
                                                    {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x08},
                                                    "XXXXXXXX"},
                                           TArmCase{"CounterPatternInMode3",
                                                    [](TForm1& f) { f.RadioButton1->click(); },
                                                    [](TForm1& f) { f.BinaryCounter1->trigger(); },
                                                    {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x07},
                                                    "  EXT.  "},
                                           TArmCase{"WalkingZero",
                                                    {},
                                                    [](TForm1& f) { f.WalkingZero1->trigger(); },
                                                    {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x09},
                                                    "XXXXXXXX"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Capture, AfterAPatternStartSendsModeZeroUntilASettingIsApplied) {
  TForm1& f = Ready();
  onCommand = {[&] { port.Inject(Reply('D', Samples(1))); },
               [&] { port.Inject(Reply('D', Samples(2))); }};
  // The pattern resets the source mode to 0 but leaves the radio button checked, so the next START
  // follows the state and not the button.
  f.RadioButton3->click();  // external clock, mode 1
  f.WalkingZero1->trigger();
  EXPECT_TRUE(f.RadioButton3->isChecked());
  f.ButtonStart->click();
  // The second command starts at byte 7, and its index 6 is the mode.
  EXPECT_EQ(Sent(7)[6], 0);
}

// Characters beyond ASCII count one each, as in the instrument's own code page.
TEST_F(Capture, TriggerWordIsReadOneByteACharacter) {
  TForm1& f = Ready();
  // Short words are padded with X on the left and unknown characters count as X. The first word
  // becomes XXXXX0X1, so the value is 11111011 (0xFB) and the mask 11111010 (0xFA). The last word
  // would have nine characters if its first letter grew to two.
  for (auto [text, value, mask] :
       {std::tuple{u"0\u00FC1", 0xFB, 0xFA}, std::tuple{u"\u00C40000000", 0x80, 0x80},
        // A letter stays one character in capitals: sharp s is not "SS".
        std::tuple{u"1\u00DF", 0xFF, 0xFD}, std::tuple{u"\u00DF0000000", 0x80, 0x80}}) {
    // Setting the text is enough to update the state; no START is needed.
    f.Edit_Triggerword->setText(QString::fromUtf16(text));
    EXPECT_EQ(f.State.TriggerValue, value) << f.Edit_Triggerword->text().toStdString();
    EXPECT_EQ(f.State.TriggerMask, mask) << f.Edit_Triggerword->text().toStdString();
  }
}

class ReplyChunks : public Capture, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ReplyChunks, FillTheBufferAlikeAndDrawIt) {
  TForm1& f = Ready();
  const Bytes samples = Samples(3);
  // A narrowed view is set first, so that the return to 0 and 2047 after the capture can be seen.
  f.State.ViewFirst = 100;
  f.State.ViewLast = 163;
  onCommand = {[&] { Deliver(Chunks(Reply('D', samples), GetParam())); }};
  f.ButtonStart->click();
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), f.State.Samples.begin()));
  EXPECT_EQ(f.State.BufferFull, 1);
  EXPECT_EQ(f.State.ViewFirst, 0);
  EXPECT_EQ(f.State.ViewLast, 2047);
  EXPECT_EQ(f.Label22->text(), "0");
  EXPECT_EQ(f.Label23->text(), "2047");
  EXPECT_FALSE(f.ButtonBreak->isEnabled());
  ExpectIdle(f);
  // The reply is complete at 2049 bytes, and a late byte must not reach the buffer.
  port.Inject({0x55});  // a 2050th byte
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), f.State.Samples.begin()));
}

// One byte at a time, pieces that do not divide the reply evenly, and the whole reply at once.
INSTANTIATE_TEST_SUITE_P(Sizes, ReplyChunks, ::testing::Values(1, 100, 2049));

TEST_F(Capture, TheDrawnChartShowsTheCapturedLevels) {
  TForm1& f = Ready();
  Bytes samples(kSampleCount, 0x00);
  std::fill(samples.begin() + 1024, samples.end(), 0x80);  // CH 7 rises in the middle
  onCommand = {[&] { port.Inject(Reply('D', samples)); }};
  f.ButtonStart->click();
  const auto& chart = f.ChartHost().ChartPixels();
  const std::uint32_t yellow = 0xFFFFFF00;
  // The trace is at y = 20 when low and y = 8 when high. The last check makes sure the low line is
  // gone on the right, so a chart with both lines drawn would not pass.
  EXPECT_EQ(chart.Pixel(100, 20), yellow);  // CH 7 low on the left
  EXPECT_EQ(chart.Pixel(400, 8), yellow);   // high on the right
  EXPECT_NE(chart.Pixel(400, 20), yellow);
}

TEST_F(Capture, LockKeepsTheViewAndDrawsTheNewSamplesInIt) {
  TForm1& f = Ready();
  f.cbScreenLock->click();
  ASSERT_EQ(f.State.ScreenLock, 1);
  f.State.ViewFirst = 100;
  f.State.ViewLast = 163;
  onCommand = {[&] { port.Inject(Reply('D', Samples(4))); }};
  f.ButtonStart->click();
  EXPECT_EQ(f.State.ViewFirst, 100);
  EXPECT_EQ(f.State.ViewLast, 163);
  // Start-up leaves 0 and 2047 in these labels, so the new texts prove a redraw inside the kept
  // view.
  EXPECT_EQ(f.Label22->text(), "100");
  EXPECT_EQ(f.Label23->text(), "163");
}

TEST_F(Capture, AStatusOtherThanDoneStoresButNeitherMovesNorDraws) {
  TForm1& f = Ready();
  f.State.ViewFirst = 100;
  f.State.ViewLast = 163;
  onCommand = {[&] { port.Inject(Reply('X', Samples(5))); }};
  f.ButtonStart->click();
  EXPECT_EQ(f.State.StatusByte, 'X');
  EXPECT_EQ(f.State.Samples[0], Samples(5)[0]);
  EXPECT_EQ(f.State.ViewFirst, 100);
  // The state's view already ends at 163, so a redraw would have changed this label.
  EXPECT_EQ(f.Label23->text(), "2047");  // from start-up, not redrawn
  EXPECT_TRUE(f.ButtonBreak->isEnabled());
  ExpectIdle(f);
}

TEST_F(Capture, BreakAnsweredWithDoneGoesOnToTheSamples) {
  TForm1& f = Ready();
  // BREAK is clicked from inside START's wait, so the two handlers are nested; its single byte
  // counts as the second command and triggers the second entry.
  onCommand = {[&] { f.ButtonBreak->click(); },  // the arm: nobody triggers
               [&] { port.Inject(Reply('D', Samples(6))); }};
  f.Panel1Rept->clicked();  // AUTO-REPT on: BREAK switches it off
  f.ButtonStart->click();
  EXPECT_EQ(Sent(7, 1), Bytes{0x00});
  EXPECT_EQ(f.State.AutoRepeat, 0);
  EXPECT_EQ(f.State.Samples[9], Samples(6)[9]);
  EXPECT_EQ(f.Label23->text(), "2047");
  EXPECT_FALSE(Logged("flush"));
  // Seven arm bytes and one BREAK byte: with AUTO-REPT switched off, nothing is armed again.
  EXPECT_EQ(port.sent.size(), 8u);
  ExpectIdle(f);
}

TEST_F(Capture, BreakWithoutAnswerWaitsTwelveTicksThenResets) {
  TForm1& f = Ready();
  std::uint64_t breakAt = 0, resetAt = 0;
  onCommand = {[&] { f.ButtonBreak->click(); }};
  // The fixture's hook is copied and called first; without it the scripted BREAK would never be
  // clicked. A flush counts only once the BREAK byte has been seen.
  port.onCall = [&, inner = port.onCall](const std::string& call) {
    inner(call);
    if (call == "send 0") breakAt = f.Ticks().Now();
    if (call == "flush" && breakAt) {
      resetAt = f.Ticks().Now();
      EXPECT_TRUE(f.LED1->Lit());
    }
  };
  // A marker that has to survive, since neither the unanswered BREAK nor the reset may touch the
  // samples.
  f.State.Samples[5] = 0x42;
  f.ButtonStart->click();
  ASSERT_GT(resetAt, 0u) << "the instrument was reset";
  // The wait is at least twelve ticks, with two more allowed for where the calls fall between
  // ticks.
  EXPECT_GE(resetAt - breakAt, 12u);
  EXPECT_LE(resetAt - breakAt, 14u);
  EXPECT_EQ(f.State.Samples[5], 0x42);
  EXPECT_EQ(f.Label23->text(), "2047");
  EXPECT_EQ(port.sent.size(), 8u);
  ExpectIdle(f);
}

TEST_F(Capture, AutoRepeatArmsAgainWithTheCurrentSettings) {
  TForm1& f = Ready();
  onCommand = {[&] { port.Inject(Reply('D', Samples(1))); },
               [&] {
                 // The setting changes while the second capture is still waiting, so the second
                 // command has already left with 7 and the third is the first to carry 4.
                 test::FormFixture::Choose(f.ComboBox2, 4);
                 port.Inject(Reply('D', Samples(2)));
               },
               [&] {
                 // Repeating is switched off before the reply is delivered; otherwise a fourth arm
                 // would follow and get no answer.
                 f.Panel1Rept->clicked();  // off
                 port.Inject(Reply('D', Samples(3)));
               }};
  f.Panel1Rept->clicked();
  f.ButtonStart->click();
  EXPECT_EQ(commands, 3);
  EXPECT_EQ(Sent(7)[4], 7);
  EXPECT_EQ(Sent(14)[4], 4);
  EXPECT_EQ(f.State.Samples[0], Samples(3)[0]);
  ExpectIdle(f);
}

TEST_F(Capture, AutoRepeatWithNoUsablePortShowsOneBox) {
  TForm1& f = Ready();
  f.Link().Close();
  // With no device to open, START fails before sending. AUTO-REPT has to drop out with it, or each
  // round would bring another box.
  port.devices.clear();
  f.Panel1Rept->clicked();
  f.ButtonStart->click();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Please select another interface!");
  EXPECT_EQ(boxes.shown[0].caption, "ERROR: Cannot open CommPort");
  EXPECT_EQ(boxes.shown[0].icon, ruva::platform::TBoxIcon::Stop);
  EXPECT_EQ(f.State.AutoRepeat, 0);
  EXPECT_TRUE(port.sent.empty());
  ExpectIdle(f);
}

TEST_F(Capture, StartOpensAClosedPortWithoutAReset) {
  TForm1& f = Ready();
  f.Link().Close();
  // Cleared after the close, so that the open found below belongs to START.
  port.log.clear();
  onCommand = {[&] { port.Inject(Reply('D', Samples(1))); }};
  f.ButtonStart->click();
  EXPECT_TRUE(Logged("open /dev/ttyS1"));
  EXPECT_FALSE(Logged("dtr 0"));
  EXPECT_EQ(port.sent.size(), 7u);
}

TEST_F(Capture, APatternChosenDuringAWaitNestsAndEndsBothWaits) {
  TForm1& f = Ready();
  // The pattern is triggered inside START's wait and sends its own command; the one reply to it
  // has to end both waits.
  onCommand = {[&] { f.AA55Pattern1->trigger(); }, [&] { port.Inject(Reply('D', Samples(7))); }};
  f.ButtonStart->click();
  EXPECT_EQ(Sent(7)[6], 8);
  EXPECT_EQ(f.State.SourceMode, 0);
  EXPECT_EQ(f.State.Samples[1], Samples(7)[1]);
  ExpectIdle(f);
}

TEST_F(Capture, APortChosenDuringTheBreakWaitResetsAndEverythingEnds) {
  TForm1& f = Ready();
  // Choosing the port is the scripted reaction to the BREAK byte, so it happens while the BREAK
  // wait is running.
  onCommand = {[&] { f.ButtonBreak->click(); }, [&] { f.COM31->trigger(); }};
  f.ButtonStart->click();
  EXPECT_TRUE(Logged("open /dev/ttyS2"));
  EXPECT_TRUE(f.COM31->isChecked());
  ExpectIdle(f);
}

TEST_F(Capture, ALostDeviceEndsTheWaitKeepsWhatArrivedAndTheNextStartSaysSo) {
  TForm1& f = Ready();
  const Bytes samples = Samples(8);
  const Bytes reply = Reply('D', samples);
  onCommand = {[&] {
    // One status byte and 1000 samples, which makes index 999 the last sample to arrive.
    port.Inject(Bytes(reply.begin(), reply.begin() + 1001));
    // The loss comes one event later, so that the bytes injected above are taken in first.
    QTimer::singleShot(0, form.get(), [&] {
      port.devices.clear();  // the adapter is gone for good
      port.Lose();
    });
  }};
  f.ButtonStart->click();
  EXPECT_FALSE(f.Link().IsOpen());
  EXPECT_EQ(f.State.Samples[999], samples[999]);
  EXPECT_EQ(f.Label23->text(), "2047");  // drawn after the "D"
  ExpectIdle(f);
  f.ButtonStart->click();
  EXPECT_EQ(boxes.shown.size(), 1u);
  // Still only the first arm: the second START shows its box and sends nothing.
  EXPECT_EQ(port.sent.size(), 7u);
}

// duringBreak moves the close from the arm's wait to the BREAK wait nested in it; exitButton picks
// Button7 instead of closing the window.
struct TCloseCase {
  const char* name;
  bool autoRepeat;
  bool duringBreak;
  bool exitButton;
};

class CloseDuringAWait : public Capture, public ::testing::WithParamInterface<TCloseCase> {};

TEST_P(CloseDuringAWait, EndsAtOnceAndSendsNothingMore) {
  TForm1& f = Ready();
  f.Timer1->setInterval(60000);  // a timed wait would never end by itself
  // click() returns nothing and close() returns a bool, so the cast gives both branches the same
  // type.
  auto close = [&] { GetParam().exitButton ? f.Button7->click() : (void)f.close(); };
  if (GetParam().duringBreak)
    onCommand = {[&] { f.ButtonBreak->click(); }, close};
  else
    onCommand = {close};
  if (GetParam().autoRepeat) f.Panel1Rept->clicked();
  const std::size_t sentBefore = port.sent.size();
  f.ButtonStart->click();
  // Seven bytes for the arm and one more if BREAK was sent; a repeat or a reset after the close
  // would show up here or in the log.
  EXPECT_EQ(port.sent.size(), sentBefore + (GetParam().duringBreak ? 8u : 7u));
  EXPECT_FALSE(Logged("flush"));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(f.isVisible());
  // Counts nested waits too, so a BREAK wait and the START wait around it must both have ended.
  EXPECT_EQ(f.Ticks().ActiveWaits(), 0);
  EXPECT_FALSE(f.Timer1->isActive());
  // Only leaving through the button writes the configuration file; closing the window does not.
  EXPECT_EQ(dir.Exists("RUVA.CFG"), GetParam().exitButton);
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseDuringAWait,
                         ::testing::Values(TCloseCase{"AutoRepeatWait", true, false, false},
                                           TCloseCase{"BreakWait", false, true, false},
                                           TCloseCase{"ExitDuringAutoRepeat", true, false, true},
                                           TCloseCase{"ExitDuringBreak", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruva::analyzer
