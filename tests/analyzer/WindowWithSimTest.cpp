// The analyzer window with the real serial backend against ruva-sim.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

#include "analyzer/FormFixture.h"
#include "support/WindowWithSim.h"

namespace ruva::analyzer {
namespace {

// Runs the form on its own serial backend while a simulator plays the device, in one pass from
// start, through a raw reply, to the loss of the device and the program's exit. The order matters,
// because each stage starts from the state the one before left behind.
class AnalyzerWithSim : public test::TWindowWithSim<TForm1, TForm1Deps> {
 protected:
  AnalyzerWithSim() : TWindowWithSim(/*comIndex=*/1, /*tickIntervalMs=*/10) {
    deps.port = nullptr;  // the window's own backend, as the program runs it
  }
};

TEST_F(AnalyzerWithSim, StartsOnTheMappedPortTakesARawReplyAndSurvivesTheDeviceGoing) {
  TForm1& f = Start();
  ASSERT_TRUE(f.Link().IsOpen());
  EXPECT_TRUE(f.COM21->isChecked());
  EXPECT_TRUE(f.ButtonStart->isEnabled());
  EXPECT_FALSE(f.LED1->Lit());

  f.State.ReceiveIndex = -1;
  for (std::uint8_t b : {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x00}) f.Link().SendByte(b);
  ASSERT_TRUE(f.Ticks().TimedWait(500, [&] { return f.State.BufferFull == 1; }));
  EXPECT_EQ(f.State.StatusByte, 'D');

  int lost = 0;
  QObject::connect(&f, &TForm1::portLost, [&] { ++lost; });
  sim->Stop();
  ASSERT_TRUE(f.Ticks().TimedWait(300, [&] { return lost > 0; }));
  // The predicate can't become true, so this wait just keeps the ticks going; a second portLost
  // signal would arrive here and break the count below.
  f.Ticks().TimedWait(20, [] { return false; });
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(f.Link().IsOpen());
  EXPECT_TRUE(boxes.shown.empty());

  f.Exit1->trigger();
  EXPECT_EQ(dir.Read("RUVA.CFG"), "\x01");
}

}  // namespace
}  // namespace ruva::analyzer
