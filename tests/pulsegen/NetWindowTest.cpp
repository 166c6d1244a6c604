// The generator window on an RFC 2217 port named in RUVA.PORTS: real ser2net
// on 127.0.0.1, started by the test, serving ruva-sim's pseudo-terminal.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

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
// every wait. Made after the servers it reaches, so it goes first.
struct TGeneratorOnNet {
  TGeneratorOnNet(ruva::test::TTempDir& dir, int serverPort) {
    dir.Write("RUVA.PORTS", "rfc2217://127.0.0.1:" + std::to_string(serverPort) + "\n");
    form = std::make_unique<TForm1>(
        TForm1Deps{.port = &port, .boxes = &boxes, .workDir = dir.Path(), .tickIntervalMs = 100});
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

}  // namespace
}  // namespace ruva::pulsegen
