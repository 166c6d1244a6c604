// Analyze > LCD-Screen on a capture of ruva-sim's LCD scene, taken by START
// through the real serial backend: the window shows what the scene wrote.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "analyzer/FormFixture.h"
#include "analyzer/window/LcdScreen.h"
#include "support/WindowWithSim.h"

namespace ruva::analyzer {
namespace {

// Sample of the first E strobe of each 3, 3, 3, 2 reset in the strobes.
std::vector<int> ResetStarts(const std::vector<decoders::TLcdStrobe>& strobes) {
  std::vector<int> starts;
  for (std::size_t i = 0; i + 3 < strobes.size(); ++i) {
    bool reset = true;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto& s = strobes[i + k];
      reset = reset && !s.data && !s.read && s.nibble == (k < 3 ? 3 : 2);
    }
    if (reset) starts.push_back(strobes[i].sample);
  }
  return starts;
}

class LcdScreenWithSim : public test::TWindowWithSim<TForm1, TForm1Deps> {
 protected:
  LcdScreenWithSim() : TWindowWithSim(/*comIndex=*/1, /*tickIntervalMs=*/100) {}
};

TEST_F(LcdScreenWithSim, ShowsTheTextOfOneWholeCycleOfTheScene) {
  TForm1& f = Start({"--scene", "lcd"});
  ASSERT_TRUE(f.Link().IsOpen());
  ASSERT_EQ(f.State.SampleTime, 10);  // 10 us: four samples in every E pulse
  Deadline(8000);
  f.ButtonStart->click();
  ASSERT_EQ(f.State.BufferFull, 1);

  // From the first reset to just before the next one (or the buffer's end):
  // the scene holds one whole cycle in every buffer.
  f.State.Cursor1 = 0;
  f.State.Cursor2 = kSampleCount - 1;
  const auto starts = ResetStarts(decoders::DecodeLcd(f.State));
  ASSERT_FALSE(starts.empty());
  f.State.Cursor1 = static_cast<std::int16_t>(starts[0]);
  f.State.Cursor2 = static_cast<std::int16_t>(starts.size() > 1 ? starts[1] - 2 : kSampleCount - 1);
  f.LCDScreen1->trigger();

  auto* w = f.findChild<TLcdScreenWindow*>();
  ASSERT_NE(w, nullptr);
  const decoders::TLcdScreen& screen = w->Screen->Screen();
  std::string rows[2];
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 16; ++c) rows[r] += static_cast<char>(screen.At(r, c).code);
  EXPECT_EQ(rows[0], "RuVA v0.21      ");
  EXPECT_EQ(rows[1].substr(0, 10), "LCD demo #");
  EXPECT_TRUE(rows[1][10] >= '0' && rows[1][10] <= '9') << rows[1];
  EXPECT_EQ(rows[1].substr(11), "     ");
  EXPECT_TRUE(screen.displayOn);
  EXPECT_FALSE(w->Status->text().contains("mid-stream"));

  // The window left open follows the next capture at once.
  const auto before = f.State.Samples;
  f.ButtonStart->click();
  ASSERT_EQ(f.State.BufferFull, 1);
  ASSERT_NE(f.State.Samples, before) << "the scene moved on between the captures";
  const decoders::TLcdReplay replay = decoders::ReplayLcd(f.State);
  EXPECT_EQ(w->Status->text(), LcdStatusText(replay));
  const decoders::TLcdScreen expected = decoders::LcdScreenOf(replay.controller, w->Geometry());
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 16; ++c)
      EXPECT_EQ(w->Screen->Screen().At(r, c).code, expected.At(r, c).code) << r << "," << c;
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace ruva::analyzer
