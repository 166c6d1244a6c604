// The generator window on an RFC 2217 port named in RUVA.PORTS: real ser2net
// on 127.0.0.1, started by the test, serving ruva-sim's pseudo-terminal.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "platform/QtSerialPort.h"
#include "pulsegen/PulseFormFixture.h"
#include "support/NetRig.h"
#include "support/SimProcess.h"

namespace ruva::pulsegen {
namespace {

using ruva::platform::TLedColor;
using test::Later;

// The window on the network port that RUVA.PORTS names as COM1, shown and
// through its first activation; a watchdog closes it after 20 s, which ends
// every wait. Made after the servers it reaches, so it goes first. `meanwhile`
// runs 300 ms after the window is made, inside its start-up if that lasts.
struct TGeneratorOnNet {
  TGeneratorOnNet(ruva::test::TTempDir& dir, int serverPort,
                  std::function<void(TForm1&)> meanwhile = {}) {
    dir.Write("RUVA.PORTS", "rfc2217://127.0.0.1:" + std::to_string(serverPort) + "\n");
    form = std::make_unique<TForm1>(
        TForm1Deps{.port = &port, .boxes = &boxes, .workDir = dir.Path(), .tickIntervalMs = 100});
    if (meanwhile) QTimer::singleShot(300, form.get(), [this, meanwhile] { meanwhile(*form); });
    watchdog.setSingleShot(true);
    watchdog.callOnTimeout([this] {
      ADD_FAILURE() << "a wait did not end";
      form->close();
    });
    watchdog.start(20000);
    form->show();
    form->FormActivate();
  }

  ruva::platform::TQtSerialPort port;
  test::TRecordedBoxes boxes;
  std::unique_ptr<TForm1> form;
  QTimer watchdog;
};

TEST(GeneratorThroughSer2Net, StartsAndStopsABurstAndContinuousOutput) {
  ruva::test::TSimProcess sim;
  ruva::test::TTempDir dir;
  ruva::test::TSer2Net server(sim.Device(), /*rfc2217=*/true, dir.Path());
  ASSERT_NE(server.Port(), 0) << "ser2net did not come up";
  TGeneratorOnNet window(dir, server.Port());
  TForm1& f = *window.form;
  ASSERT_TRUE(f.Link().IsOpen()) << f.LED1->toolTip().toStdString();
  EXPECT_NE(f.LED1->toolTip().toStdString().find("RFC 2217 at 127.0.0.1:"), std::string::npos);

  f.CheckBoxBURST->click();
  f.EditTN->setText("50");  // 50 periods of 1 ms: ends by itself
  f.ButtonSTART->click();
  EXPECT_EQ(f.State.StatusByte, 'D');
  EXPECT_EQ(f.Label3->text(), "Idle");
  EXPECT_EQ(f.LED1->Color(), TLedColor::lcGreen);

  f.CheckBoxBURST->click();  // continuous, stopped by BREAK
  Later(500, [&f] {
    EXPECT_EQ(f.Label3->text(), "Running");
    f.ButtonBREAK->click();
  });
  f.ButtonSTART->click();
  EXPECT_EQ(f.State.StatusByte, 'D');
  EXPECT_EQ(f.Label3->text(), "Idle");
  EXPECT_EQ(f.State.Running, 0);
  EXPECT_TRUE(f.ButtonSTART->isEnabled());
  f.close();
}

// The stop byte's answer waits 5 ticks, less than this link's round trip:
// the round trip measured at connecting is added, so BREAK is answered and no
// reset follows.
TEST(GeneratorOverASlowLink, BreakIsAnsweredWithoutAReset) {
  ruva::test::TSimProcess sim({"--listen", "rfc2217://127.0.0.1:0"});
  const std::string name = sim.Device();
  ASSERT_EQ(name.rfind("rfc2217://", 0), 0u) << name;
  ruva::test::TDelayRelay relay(std::stoi(name.substr(name.rfind(':') + 1)), 300);
  ruva::test::TTempDir dir;
  TGeneratorOnNet window(dir, relay.Port());
  TForm1& f = *window.form;
  ASSERT_TRUE(f.Link().IsOpen()) << f.LED1->toolTip().toStdString();
  Later(1500, [&f] { f.ButtonBREAK->click(); });
  f.ButtonSTART->click();
  EXPECT_EQ(f.State.StatusByte, 'D');
  EXPECT_EQ(f.Label3->text(), "Idle");
  EXPECT_EQ(f.State.Running, 0);
  f.close();
}

// Start-up connects without holding the window: with a server that takes the
// connection and never negotiates, the LED is lit, the window answers, and
// BREAK gives the connect up well before its time limit, without a box.
TEST(GeneratorStartUp, ConnectsWithoutHoldingTheWindowAndBreakGivesItUp) {
  ruva::test::TMuteServer mute;
  ruva::test::TTempDir dir;
  bool lit = false, breakable = false;
  std::string hint;
  QElapsedTimer t;
  t.start();
  TGeneratorOnNet window(dir, mute.Port(), [&](TForm1& f) {
    lit = f.LED1->Lit();
    breakable = f.ButtonBREAK->isEnabled();
    hint = f.LED1->toolTip().toStdString();
    f.ButtonBREAK->click();
  });
  TForm1& f = *window.form;
  EXPECT_LT(t.elapsed(), 4000) << "BREAK ended the connect, not its time limit";
  EXPECT_TRUE(lit);
  EXPECT_TRUE(breakable);
  EXPECT_NE(hint.find("connecting"), std::string::npos) << hint;
  EXPECT_FALSE(f.Link().IsOpen());
  EXPECT_FALSE(f.LED1->Lit());
  EXPECT_FALSE(f.ButtonBREAK->isEnabled());
  EXPECT_TRUE(window.boxes.shown.empty()) << "giving up is no failure";
  f.close();
}

// Where nothing listens the open fails at once, with start-up's box.
TEST(GeneratorStartUp, APortWhereNothingListensGetsTheBox) {
  ruva::test::TTempDir dir;
  TGeneratorOnNet window(dir, ruva::test::FreeLoopbackPort());
  TForm1& f = *window.form;
  EXPECT_FALSE(f.Link().IsOpen());
  ASSERT_EQ(window.boxes.shown.size(), 1u);
  EXPECT_EQ(window.boxes.shown[0].text, "Interface not available!");
  EXPECT_NE(f.LED1->toolTip().toStdString().find("cannot be opened"), std::string::npos)
      << f.LED1->toolTip().toStdString();
  EXPECT_FALSE(f.ButtonBREAK->isEnabled());
  f.close();
}

}  // namespace
}  // namespace ruva::pulsegen
