// The LED's hint after a reply that is no capture: a "D" whose samples stop,
// and a first byte other than "D". The window does what it always did; the
// hint says what happened and, for the short reply, what to do.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTimer>

#include "analyzer/FormFixture.h"

namespace ruva::analyzer {
namespace {

using ruva::platform::TLedColor;
using Bytes = std::vector<std::uint8_t>;

Bytes Reply(std::uint8_t status, std::size_t samples) {
  Bytes r(1 + samples, 0x33);
  r[0] = status;
  return r;
}

class CaptureHint : public test::FormFixture {
 protected:
  std::function<void()> onArm;  // what the instrument does after the arm has left

  TForm1& Ready() {
    TForm1Deps deps;
    deps.port = &port;
    deps.boxes = &boxes;
    deps.workDir = dir.Path();
    deps.tickIntervalMs = 1;
    deps.replyStallMs = 30;
    form = std::make_unique<TForm1>(deps);
    form->show();
    form->FormActivate();
    port.onCall = [this](const std::string& call) {
      if (call == "writeout" && port.sent.size() % 7 == 0 && onArm)
        QTimer::singleShot(0, form.get(), onArm);
    };
    return *form;
  }
  QString Hint() const { return form->LED1->toolTip(); }
  QString PortLine() const { return QString::fromStdString(form->Link().PortStateText()); }
};

TEST_F(CaptureHint, ASampleFlowThatStopsIsNamedUntilThePortIsChosen) {
  TForm1& f = Ready();
  onArm = [&] {
    port.Inject(Reply('D', 1000));
    // Still waiting, long after the samples stopped.
    QTimer::singleShot(200, &f, [&] {
      EXPECT_EQ(f.State.Acquiring, 1);
      EXPECT_FALSE(f.ButtonBreak->isEnabled());
      EXPECT_EQ(f.LED1->Color(), TLedColor::lcYellow);
      EXPECT_EQ(Hint(), PortLine() +
                            "\nthe instrument stopped after 1000 of 2048 samples; choose the "
                            "port in the Interface menu to reset it");
      f.COM21->trigger();
    });
  };
  f.ButtonStart->click();
  EXPECT_EQ(f.State.ReceiveIndex, 1000);
  EXPECT_EQ(f.Label23->text(), "2047") << "what came is drawn";
  EXPECT_EQ(Hint(), PortLine()) << "the reset answered the hint";
  test::ExpectIdle(f);
}

TEST_F(CaptureHint, SamplesStillComingAreNoStoppedReply) {
  TForm1& f = Ready();
  onArm = [&] {
    port.Inject(Reply('D', 1000));
    QTimer::singleShot(5, &f, [&] { port.Inject(Bytes(1048, 0x44)); });
  };
  f.ButtonStart->click();
  EXPECT_EQ(f.State.BufferFull, 1);
  EXPECT_EQ(Hint(), PortLine());
}

TEST_F(CaptureHint, AnotherFirstByteIsNamedAndTheNextCaptureClearsIt) {
  TForm1& f = Ready();
  onArm = [&] { port.Inject(Reply('X', 2048)); };
  f.ButtonStart->click();
  EXPECT_TRUE(f.ButtonBreak->isEnabled()) << "as before: BREAK stays enabled";
  EXPECT_EQ(Hint(), PortLine() + "\nthe instrument answered 0x58 instead of D");
  test::ExpectIdle(f);
  onArm = [&] { port.Inject(Reply('D', 2048)); };
  f.ButtonStart->click();
  EXPECT_EQ(Hint(), PortLine());
}

}  // namespace
}  // namespace ruva::analyzer
