// The instrument going away in the middle of a reply, through the real serial
// backend against ruva-sim: the wait ends with one report on the LED, the
// samples that had arrived stay in the buffer, the loss costs no CPU, and the
// window works on, up to a full capture from a new instrument.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "analyzer/FormFixture.h"
#include "support/CpuTime.h"
#include "support/WindowWithSim.h"

namespace ruva::analyzer {
namespace {

std::uint8_t Pattern(int i) { return i % 2 ? 0x55 : 0xAA; }

class AnalyzerDeviceFault : public test::TWindowWithSim<TForm1, TForm1Deps> {
 protected:
  AnalyzerDeviceFault() : TWindowWithSim(/*comIndex=*/1, /*tickIntervalMs=*/100) {}
};

TEST_F(AnalyzerDeviceFault, VanishingMidReplyKeepsWhatArrivedAndTheWindowWorksOn) {
  TForm1& f = Start();
  f.State.Samples.fill(0x5A);
  // The simulator ends once a hundred samples of the pattern are in, long
  // before the other 1948 could have come (half a second at 38400 baud).
  QTimer probe;
  probe.callOnTimeout([&] {
    if (f.State.ReceiveIndex >= 100) {
      probe.stop();
      sim->Stop();
    }
  });
  probe.start(1);
  f.AA55Pattern1->trigger();

  const int arrived = f.State.ReceiveIndex;
  EXPECT_GE(arrived, 100);
  ASSERT_LT(arrived, kSampleCount) << "the reply was complete before the device went";
  EXPECT_EQ(f.State.BufferFull, 0);
  EXPECT_EQ(f.State.StatusByte, 'D');
  for (int i = 0; i < arrived; ++i) ASSERT_EQ(f.State.Samples[i], Pattern(i)) << "sample " << i;
  for (int i = arrived; i < kSampleCount; ++i)
    ASSERT_EQ(f.State.Samples[i], 0x5A) << "sample " << i;

  // One report: the LED's hint; no box, no storm of device errors.
  EXPECT_FALSE(f.Link().IsOpen());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_LE(port.DeviceErrors(), 3);
  EXPECT_TRUE(f.LED1->toolTip().endsWith("the device went away; choose the port again"))
      << f.LED1->toolTip().toStdString();
  EXPECT_EQ(f.State.Acquiring, 0);
  EXPECT_TRUE(f.ButtonStart->isEnabled());

  // Idle after the loss: a storm would burn a second of CPU in this second.
  const double cpuBefore = test::ProcessCpuSeconds();
  QTest::qWait(1000);
  EXPECT_LT(test::ProcessCpuSeconds() - cpuBefore, 0.5) << "the lost port keeps the CPU busy";
  EXPECT_LE(port.DeviceErrors(), 3);

  // The view works on the kept samples, and a new instrument on the same
  // menu choice gives a whole capture.
  f.ZoomIn->click();
  EXPECT_EQ(f.State.ViewLast - f.State.ViewFirst + 1, 1024);
  PublishNewSim();
  f.COM21->trigger();
  ASSERT_TRUE(f.Link().IsOpen());
  f.AA55Pattern1->trigger();
  EXPECT_EQ(f.State.BufferFull, 1);
  for (int i = 0; i < kSampleCount; ++i)
    ASSERT_EQ(f.State.Samples[i], Pattern(i)) << "sample " << i;
  EXPECT_TRUE(boxes.shown.empty());
}

// An armed capture that waits for its trigger when the device goes: the wait
// ends and the buffer of the capture before is kept whole.
TEST_F(AnalyzerDeviceFault, VanishingWhileArmedKeepsTheCaptureBefore) {
  TForm1& f = Start();
  f.AA55Pattern1->trigger();
  ASSERT_EQ(f.State.BufferFull, 1);
  const auto before = f.State.Samples;
  // A 0 under a don't-care bit: the instrument's comparator never matches it.
  f.State.TriggerValue = 0x00;
  f.State.TriggerMask = 0x01;
  QTimer::singleShot(300, form.get(), [&] { sim->Stop(); });
  f.ButtonStart->click();
  EXPECT_FALSE(f.Link().IsOpen());
  EXPECT_EQ(f.State.Acquiring, 0);
  EXPECT_EQ(f.State.Samples, before);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_LE(port.DeviceErrors(), 3);
}

}  // namespace
}  // namespace ruva::analyzer
