// Captures through the real serial backend against ruva-sim on a
// pseudo-terminal: every path ends in its specified state, never in a hang.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTimer>

#include "analyzer/FormFixture.h"
#include "analyzer/window/ChartHost.h"
#include "support/WindowWithSim.h"

namespace ruva::analyzer {
namespace {

using ruva::platform::TLedColor;
using test::ExpectIdle;

// A window on COM-2 = the simulator, with the real QSerialPort backend.
class CaptureWithSim : public test::TWindowWithSim<TForm1, TForm1Deps> {
 protected:
  CaptureWithSim() : TWindowWithSim(/*comIndex=*/1, /*tickIntervalMs=*/100) {}
  // Runs fn once the window has waited ms inside its capture.
  void After(int ms, std::function<void()> fn) { QTimer::singleShot(ms, form.get(), fn); }
};

int Edges(const TAnalyzerState& s, std::uint8_t mask) {
  int n = 0;
  for (int i = 1; i < kSampleCount; ++i) n += ((s.Samples[i] ^ s.Samples[i - 1]) & mask) != 0;
  return n;
}

TEST_F(CaptureWithSim, StartCapturesTheI2cSceneAndDrawsIt) {
  TForm1& f = Start();
  Deadline(5000);
  f.ButtonStart->click();
  EXPECT_EQ(f.State.StatusByte, 'D');
  EXPECT_EQ(f.State.BufferFull, 1);
  // 20 ms of 100 us bits: SCL (CH 0) toggles hundreds of times, wherever the
  // capture falls in the scene's traffic cycle.
  EXPECT_GT(Edges(f.State, 0x01), 100);
  EXPECT_GT(Edges(f.State, 0x02), 10);
  const auto& chart = f.ChartHost().ChartPixels();
  int yellowOnCh0High = 0;
  for (int x = 0; x < chart.Width(); ++x) yellowOnCh0High += chart.Pixel(x, 176) == 0xFFFFFF00;
  EXPECT_GT(yellowOnCh0High, 100);
  EXPECT_FALSE(f.ButtonBreak->isEnabled());
  ExpectIdle(f);
}

TEST_F(CaptureWithSim, ATestPatternArrivesWhole) {
  TForm1& f = Start();
  Deadline(5000);
  f.AA55Pattern1->trigger();
  ASSERT_EQ(f.State.BufferFull, 1);
  for (int i = 0; i < kSampleCount; ++i)
    ASSERT_EQ(f.State.Samples[i], i % 2 ? 0x55 : 0xAA) << "sample " << i;
  EXPECT_EQ(f.State.SourceMode, 0);
  ExpectIdle(f);
}

TEST_F(CaptureWithSim, SilenceThenBreakResetsAfterTwelveTicks) {
  TForm1& f = Start({"--fault", "silent"});
  Deadline(8000);
  After(300, [&] {
    EXPECT_TRUE(f.ButtonBreak->isEnabled());
    EXPECT_EQ(f.LED1->Color(), TLedColor::lcRed);
    f.ButtonBreak->click();
  });
  f.ButtonStart->click();
  EXPECT_NE(f.State.StatusByte, 'D');
  EXPECT_EQ(f.Label23->text(), "2047");
  ExpectIdle(f);
}

// The "D" comes 2 s after the break, long after the 12 ticks: the reset's flush
// makes the simulator drop it, so nothing lands in the buffer afterwards.
TEST_F(CaptureWithSim, ALateBreakAnswerIsGoneAfterTheReset) {
  TForm1& f = Start({"--fault", "late-break"});
  // A 0 under a don't-care bit: the instrument's comparator never matches it.
  f.State.TriggerValue = 0x00;
  f.State.TriggerMask = 0x01;
  Deadline(8000);
  f.State.Samples.fill(0x5A);
  After(200, [&] { f.ButtonBreak->click(); });
  f.ButtonStart->click();
  ExpectIdle(f);
  const std::int16_t index = f.State.ReceiveIndex;
  f.Ticks().TimedWait(25, [] { return false; });  // past the late answer
  EXPECT_EQ(f.State.ReceiveIndex, index);
  EXPECT_EQ(f.State.Samples[0], 0x5A);
}

TEST_F(CaptureWithSim, AShortReplyWaitsUntilAPortChoiceThenDrawsWhatCame) {
  TForm1& f = Start({"--fault", "short"});
  Deadline(8000);
  After(1500, [&] {
    EXPECT_EQ(f.State.StatusByte, 'D');
    EXPECT_FALSE(f.ButtonBreak->isEnabled());
    EXPECT_EQ(f.LED1->Color(), TLedColor::lcYellow);
    f.COM21->trigger();
  });
  f.Panel1Rept->clicked();  // the reset switches AUTO-REPT off, so START ends
  f.ButtonStart->click();
  EXPECT_EQ(f.State.BufferFull, 0);
  EXPECT_EQ(f.State.ReceiveIndex, 1000);
  EXPECT_EQ(f.State.AutoRepeat, 0);
  EXPECT_EQ(f.Label23->text(), "2047");
  ExpectIdle(f);
}

TEST_F(CaptureWithSim, JunkBeforeTheReplyStoresButDoesNotDraw) {
  TForm1& f = Start({"--fault", "junk"});
  Deadline(5000);
  f.State.ViewFirst = 100;
  f.State.ViewLast = 163;
  f.ButtonStart->click();
  EXPECT_EQ(f.State.StatusByte, 0x15);
  EXPECT_EQ(f.State.BufferFull, 1);
  EXPECT_EQ(f.State.ViewFirst, 100);
  EXPECT_TRUE(f.ButtonBreak->isEnabled());
  ExpectIdle(f);
}

TEST_F(CaptureWithSim, TheDeviceGoingAwayEndsTheWaitQuietly) {
  TForm1& f = Start({"--fault", "silent"});
  EXPECT_EQ(f.LED1->toolTip().toStdString(), "COM-2 (" + sim->Device() + "): open");
  Deadline(8000);
  After(300, [&] { sim->Stop(); });
  f.ButtonStart->click();
  EXPECT_FALSE(f.Link().IsOpen());
  EXPECT_LE(port.DeviceErrors(), 3) << "no error storm";
  EXPECT_TRUE(f.LED1->toolTip().endsWith("the device went away; choose the port again"))
      << f.LED1->toolTip().toStdString();
  ExpectIdle(f);
  // The window stays usable, and the next START says what is wrong.
  f.ZoomIn->click();
  EXPECT_EQ(f.State.ViewLast - f.State.ViewFirst + 1, 1024);
  f.ButtonStart->click();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Please select another interface!");
  EXPECT_TRUE(f.LED1->toolTip().contains("cannot be opened: there is no such device"))
      << f.LED1->toolTip().toStdString();
  ExpectIdle(f);
}

}  // namespace
}  // namespace ruva::analyzer
