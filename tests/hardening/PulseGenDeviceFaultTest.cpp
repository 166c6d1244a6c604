// The instrument going away during a burst of the pulse generator, through the
// real serial backend against ruva-sim: the wait for the burst's end stops,
// the LED says why, the loss costs no CPU and the window works on.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "pulsegen/PulseFormFixture.h"
#include "support/CpuTime.h"
#include "support/WindowWithSim.h"

namespace ruva::pulsegen {
namespace {

class PulseGenDeviceFault : public ruva::test::TWindowWithSim<TForm1, TForm1Deps> {
 protected:
  PulseGenDeviceFault() : TWindowWithSim(/*comIndex=*/0, /*tickIntervalMs=*/10) {}
};

TEST_F(PulseGenDeviceFault, VanishingDuringABurstEndsTheWaitOnce) {
  TForm1& f = Start();
  f.CheckBoxBURST->click();
  f.EditTN->setText("60000");  // a minute of 1 ms periods
  test::Later(300, [&] {
    EXPECT_EQ(f.State.Running, 1);
    EXPECT_EQ(f.Label3->text(), "Running");
    sim->Stop();
  });
  f.ButtonSTART->click();

  EXPECT_EQ(f.State.Running, 0);
  EXPECT_FALSE(f.Link().IsOpen());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_LE(port.DeviceErrors(), 3);
  EXPECT_TRUE(f.LED1->toolTip().endsWith("the device went away; choose the port again"))
      << f.LED1->toolTip().toStdString();
  EXPECT_TRUE(f.ButtonSTART->isEnabled());
  EXPECT_FALSE(f.ButtonBREAK->isEnabled());

  const double cpuBefore = ruva::test::ProcessCpuSeconds();
  QTest::qWait(1000);
  EXPECT_LT(ruva::test::ProcessCpuSeconds() - cpuBefore, 0.5) << "the lost port keeps the CPU busy";

  // The window works on: entry still computes, START and BREAK on the closed
  // port end at once without a box.
  f.EditTN->setText("20");
  EXPECT_EQ(f.State.BurstCount, 20);
  f.ButtonSTART->click();
  f.ButtonBREAK->click();
  EXPECT_EQ(f.State.Running, 0);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_LE(port.DeviceErrors(), 3);
}

}  // namespace
}  // namespace ruva::pulsegen
