// The generator window with the real serial backend against ruva-sim on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "platform/QtSerialPort.h"
#include "pulsegen/PulseFormFixture.h"
#include "support/WindowWithSim.h"

namespace ruva::pulsegen {
namespace {

using ruva::platform::TLedColor;
using test::Later;
using test::TBytes;

// The real backend, with every byte it is given recorded.
class TRecordingPort : public ruva::link::ISerialPort {
 public:
  TBytes sent;
  // The window listens to this wrapper, so what the inner port receives, and its loss, must be
  // passed on from here.
  TRecordingPort() {
    m_inner.SetReceiveHandler([this](const std::uint8_t* d, int n) { Deliver(d, n); });
    m_inner.SetLostHandler([this] { ReportLost(); });
  }
  bool Open(const std::string& device, const ruva::link::TSerialSettings& s) override {
    return m_inner.Open(device, s);
  }
  void Close() override { m_inner.Close(); }
  bool IsOpen() const override { return m_inner.IsOpen(); }
  void Flush() override { m_inner.Flush(); }
  bool SetDtr(bool on) override { return m_inner.SetDtr(on); }
  bool SetRts(bool on) override { return m_inner.SetRts(on); }
  void WriteOut() override { m_inner.WriteOut(); }
  std::string OpenFailure() const override { return m_inner.OpenFailure(); }
  int Send(const std::uint8_t* data, int count) override {
    // Bytes are recorded before they are handed on, so the record shows what the window asked to
    // send, whatever the inner port returns.
    sent.insert(sent.end(), data, data + count);
    return m_inner.Send(data, count);
  }

 private:
  ruva::platform::TQtSerialPort m_inner;
};

class GeneratorWithSim : public ruva::test::TWindowWithSim<TForm1, TForm1Deps, TRecordingPort> {
 protected:
  GeneratorWithSim() : TWindowWithSim(/*comIndex=*/0, /*tickIntervalMs=*/10) {}
  // A finished run must look the same however it ended, apart from the label and the LED colour:
  // LED off, START enabled and BREAK disabled.
  void ExpectOutcome(const char* label, TLedColor color) {
    EXPECT_EQ(form->Label3->text(), label);
    EXPECT_EQ(form->LED1->Color(), color);
    EXPECT_FALSE(form->LED1->Lit());
    EXPECT_EQ(form->State.Running, 0);
    EXPECT_TRUE(form->ButtonSTART->isEnabled());
    EXPECT_FALSE(form->ButtonBREAK->isEnabled());
  }
};

TEST_F(GeneratorWithSim, StartAfterStartupRunsUntilBreakIsAnswered) {
  TForm1& f = Start();
  // Has to be scheduled before START is clicked: that click returns only when the run is over, so
  // the break must come from inside its waits.
  Later(300, [&f] {
    EXPECT_EQ(f.Label3->text(), "Running");
    f.ButtonBREAK->click();
  });
  f.ButtonSTART->click();
  // Counts travel as 65536 minus the count, low byte first: 1997 becomes 0xF833 and is sent as 33
  // F8, and 100 becomes 0xFF9C. Then come the mode byte 0x0A and, after the break, the stop byte
  // 0x00.
  const TBytes expected{0x33, 0xF8, 0x33, 0xF8, 0x9C, 0xFF, 0x0A, 0x00};
  EXPECT_EQ(port.sent, expected);
  EXPECT_EQ(f.State.StatusByte, 'D');
  ExpectOutcome("Idle", TLedColor::lcGreen);
}

TEST_F(GeneratorWithSim, ABurstEndsByItselfWithDone) {
  TForm1& f = Start();
  f.CheckBoxBURST->click();
  f.EditTN->setText("50");  // 50 periods of 1 ms
  f.ButtonSTART->click();
  ASSERT_EQ(port.sent.size(), 7u) << "no stop byte was needed";
  // Bit 0 of the mode byte marks a burst, which turns 0x0A into 0x0B.
  EXPECT_EQ(port.sent[6], 0x0B);
  EXPECT_EQ(f.State.StatusByte, 'D');
  ExpectOutcome("Idle", TLedColor::lcGreen);

  f.ButtonSTART->click();  // and again
  // Again seven bytes, with no stop byte between the two runs.
  EXPECT_EQ(port.sent.size(), 14u);
  ExpectOutcome("Idle", TLedColor::lcGreen);
}

TEST_F(GeneratorWithSim, ASilentInstrumentIsResetAfterTheStopByte) {
  TForm1& f = Start({"--fault", "silent"});
  bool resetSeen = false;
  // Capturing locals by reference works here because the START click below does not return before
  // the run has ended.
  Later(100, [&] {
    // The reset happens and ends within the waits, so a check after the run would come too late;
    // the probe polls the LED every 5 ms and removes itself once nothing is running.
    QTimer* probe = new QTimer(&f);  // watches for the reset pulse inside the waits
    probe->callOnTimeout([&, probe] {
      if (f.LED1->Lit()) resetSeen = true;
      if (f.State.Running == 0) probe->deleteLater();
    });
    probe->start(5);
    f.ButtonBREAK->click();
  });
  f.ButtonSTART->click();
  EXPECT_EQ(port.sent.back(), 0x00);
  EXPECT_TRUE(resetSeen);
  EXPECT_GE(f.State.TimerTicks, 6);
  // The reset works on the open port and does not close it.
  EXPECT_TRUE(f.Link().IsOpen());
  ExpectOutcome("NoConnect", TLedColor::lcYellow);
}

// The LED's hint: the device behind COM1, then that it went away.
TEST_F(GeneratorWithSim, TheLedHintFollowsThePort) {
  TForm1& f = Start();
  EXPECT_EQ(f.LED1->toolTip().toStdString(), "COM-1 (" + sim->Device() + "): open");
  sim->Stop();
  // The loss is noticed while events are processed, so the test waits for the port to close before
  // it reads the hint.
  f.Ticks().TimedWait(300, [&] { return !f.Link().IsOpen(); });
  EXPECT_TRUE(f.LED1->toolTip().endsWith("the device went away; choose the port again"))
      << f.LED1->toolTip().toStdString();
}

}  // namespace
}  // namespace ruva::pulsegen
