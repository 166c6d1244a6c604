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

TEST(GeneratorThroughSer2Net, StartsAndStopsABurstAndContinuousOutput) {
  ruva::test::TSimProcess sim;
  ruva::test::TTempDir dir;
  ruva::test::TSer2Net server(sim.Device(), /*rfc2217=*/true, dir.Path());
  ASSERT_NE(server.Port(), 0) << "ser2net did not come up";
  dir.Write("RUVA.PORTS", "rfc2217://127.0.0.1:" + std::to_string(server.Port()) + "\n");  // COM1
  ruva::platform::TQtSerialPort port;
  test::TRecordedBoxes boxes;
  TForm1Deps deps{.port = &port, .boxes = &boxes, .workDir = dir.Path(), .tickIntervalMs = 100};
  TForm1 f(deps);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  watchdog.callOnTimeout([&f] {
    ADD_FAILURE() << "a wait did not end";
    f.close();
  });
  watchdog.start(20000);
  f.show();
  f.FormActivate();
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
  dir.Write("RUVA.PORTS", "rfc2217://127.0.0.1:" + std::to_string(relay.Port()) + "\n");
  ruva::platform::TQtSerialPort port;
  test::TRecordedBoxes boxes;
  TForm1Deps deps{.port = &port, .boxes = &boxes, .workDir = dir.Path(), .tickIntervalMs = 100};
  TForm1 f(deps);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  watchdog.callOnTimeout([&f] {
    ADD_FAILURE() << "a wait did not end";
    f.close();
  });
  watchdog.start(20000);
  f.show();
  f.FormActivate();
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
