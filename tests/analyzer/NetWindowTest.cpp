// The analyzer window on a network port named in RUVA.PORTS, through the real
// socket backend: ser2net serving ruva-sim's pseudo-terminal, ruva-sim
// --listen behind a relay that delays both ways, and servers that fail. All
// on 127.0.0.1, all started by the test.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "analyzer/FormFixture.h"
#include "link/Rfc2217.h"
#include "platform/QtSerialPort.h"
#include "support/NetRig.h"
#include "support/Sanitizers.h"
#include "support/SimProcess.h"

namespace ruva::analyzer {
namespace {

using test::ExpectIdle;

// Drives the analyzer window over loopback TCP, both as RFC 2217 and as a raw socket, and checks
// captures, BREAK and the ways a connection can fail. Each test starts its server first, because
// Start() writes the address into the port map and opens the port before it returns. The outcome
// is then read from the link, the analyzer state and the LED hint, which also explains a failed
// open. Captures block inside a click or trigger, so Deadline() and the timers that press BREAK or
// stop the simulator must be armed beforehand.
std::string Url(const char* scheme, int port) {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
}

class NetWindow : public ::testing::Test {
 protected:
  test::TTempDir dir;
  test::TRecordedBoxes boxes;
  ruva::platform::TQtSerialPort port;
  // Last, so that it is destroyed before the port and boxes it points to.
  std::unique_ptr<TForm1> form;

  TForm1& Start(const std::string& device) {
    Rename(device);  // COM-2
    TForm1Deps deps;
    deps.port = &port;
    deps.boxes = &boxes;
    deps.workDir = dir.Path();
    deps.tickIntervalMs = 100;
    form = std::make_unique<TForm1>(deps);
    form->show();
    form->FormActivate();
    return *form;
  }
  void Rename(const std::string& device) { dir.Write("RUVA.PORTS", "\n" + device + "\n"); }
  // Starts on a port where nothing listens (at once, with start-up's box),
  // then names `device` for COM-2: the port map is read at every open.
  TForm1& StartThenName(const std::string& device) {
    TForm1& f = Start(Url("rfc2217", test::FreeLoopbackPort()));
    EXPECT_FALSE(f.Link().IsOpen());
    Rename(device);
    return f;
  }
  std::string Hint() const { return form->LED1->toolTip().toStdString(); }
  void Deadline(int ms) {
    QTimer::singleShot(ms, form.get(), [this] {
      ADD_FAILURE() << "still waiting after the deadline";
      form->close();
    });
  }
};

TEST_F(NetWindow, CapturesThroughSer2NetNamedInThePortMap) {
  test::TSimProcess sim;
  test::TSer2Net server(sim.Device(), /*rfc2217=*/true, dir.Path());
  // Port 0 stands for a server that did not start; going on would only report a misleading
  // connection error.
  ASSERT_NE(server.Port(), 0) << "ser2net did not come up";
  TForm1& f = Start(Url("rfc2217", server.Port()));
  ASSERT_TRUE(f.Link().IsOpen()) << Hint();
  EXPECT_NE(Hint().find("(rfc2217://127.0.0.1:"), std::string::npos) << Hint();
  EXPECT_NE(Hint().find("RFC 2217 at 127.0.0.1:" + std::to_string(server.Port()) + ", negotiated"),
            std::string::npos)
      << Hint();
  Deadline(8000);
  f.AA55Pattern1->trigger();
  ASSERT_EQ(f.State.BufferFull, 1);
  for (int i = 0; i < kSampleCount; ++i) ASSERT_EQ(f.State.Samples[i], i % 2 ? 0x55 : 0xAA) << i;
  ExpectIdle(f);
}

TEST_F(NetWindow, RawTcpWorksAndTheHintSaysTheResetCannotBeSent) {
  // Port 0 lets the system pick a free one, and Device() then gives the address with the real
  // number.
  test::TSimProcess sim({"--listen", "socket://127.0.0.1:0"});
  TForm1& f = Start(sim.Device());
  ASSERT_TRUE(f.Link().IsOpen()) << Hint();
  EXPECT_NE(Hint().find("raw TCP to 127.0.0.1:"), std::string::npos) << Hint();
  // A raw TCP stream carries data bytes only, with no channel for modem lines or a purge, so the
  // hint has to say so while the capture itself still works.
  EXPECT_NE(Hint().find("the reset (DTR) and the flush cannot be sent"), std::string::npos)
      << Hint();
  Deadline(8000);
  f.AA55Pattern1->trigger();
  ASSERT_EQ(f.State.BufferFull, 1);
  EXPECT_EQ(f.State.Samples[0], 0xAA);
  ExpectIdle(f);
}

TEST_F(NetWindow, CaptureAndBreakWorkOverASlowLink) {
  test::TSimProcess sim({"--listen", "rfc2217://127.0.0.1:0"});
  const std::string name = sim.Device();
  // The port number is cut from this name after its last colon, so its form is checked before
  // std::stoi sees it.
  ASSERT_EQ(name.rfind("rfc2217://", 0), 0u) << name;
  // 300 ms each way makes a round trip of 600 ms, the least that ExtraAnswerMs() must report
  // below. The window is given the relay's port, not the simulator's.
  test::TDelayRelay relay(std::stoi(name.substr(name.rfind(':') + 1)), 300);
  TForm1& f = Start(Url("rfc2217", relay.Port()));
  ASSERT_TRUE(f.Link().IsOpen()) << Hint();
  EXPECT_GE(port.ExtraAnswerMs(), 600);
  EXPECT_NE(Hint().find("ms added to each wait for an answer"), std::string::npos) << Hint();
  Deadline(20000);
  f.AA55Pattern1->trigger();
  ASSERT_EQ(f.State.BufferFull, 1);
  EXPECT_EQ(f.State.Samples[1], 0x55);
  ExpectIdle(f);

  // A trigger the instrument never matches, then BREAK: "D" comes back
  // after the round trip, within the lengthened wait.
  f.State.TriggerValue = 0x00;
  f.State.TriggerMask = 0x01;
  // At 1.5 s the start has had time to cross the 300 ms link, so BREAK meets a capture that is
  // already waiting.
  QTimer::singleShot(1500, form.get(), [&] { f.ButtonBreak->click(); });
  f.ButtonStart->click();
  EXPECT_EQ(f.State.StatusByte, 'D');
  ExpectIdle(f);
}

struct TFaultCase {
  const char* label;
  // A function and not a string, so that the name is made when the test runs: a free port picked
  // at registration could be taken by then.
  std::string (*name)();
  const char* hint;
};

std::string NothingListens() { return Url("rfc2217", test::FreeLoopbackPort()); }
// The .invalid top-level domain is reserved and never resolves, whatever network the test runs on.
std::string DoesNotResolve() { return "rfc2217://bench-pc.invalid:2000"; }

// NetWindow is a plain fixture, so the parameter comes in through WithParamInterface, and the
// TEST_F tests stay unparameterised.
class NetWindowOpenFault : public NetWindow, public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(NetWindowOpenFault, LeavesThePortClosedWithItsReason) {
  QElapsedTimer t;
  // Started before the window is built because the open, and with it any delay, happens inside
  // Start(). The 3 s limit lies below the 5 s negotiation limit, so these faults must be noticed
  // directly and not by running into it.
  t.start();
  TForm1& f = Start(GetParam().name());
  EXPECT_FALSE(f.Link().IsOpen());
  EXPECT_NE(Hint().find(GetParam().hint), std::string::npos) << Hint();
  EXPECT_LT(t.elapsed(), 3000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetWindowOpenFault,
    ::testing::Values(TFaultCase{"NothingListens", NothingListens,
                                 "cannot be opened: nothing listens at 127.0.0.1:"},
                      TFaultCase{"DoesNotResolve", DoesNotResolve,
                                 "'bench-pc.invalid' does not resolve"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(NetWindow, AServerThatNeverNegotiatesIsGivenUpAfterFiveSeconds) {
  test::TMuteServer mute;
  QElapsedTimer t;
  t.start();
  TForm1& f = Start(Url("rfc2217", mute.Port()));
  EXPECT_FALSE(f.Link().IsOpen());
  EXPECT_NE(Hint().find("did not complete the RFC 2217 negotiation within 5 s"), std::string::npos)
      << Hint();
  // The lower bound shows that the server was really given its 5 s, with half a second of
  // tolerance; the upper one allows for a slow machine. Deadline() cannot guard this wait, as the
  // form is not ready until Start() returns.
  EXPECT_GE(t.elapsed(), 4500);
  EXPECT_LT(t.elapsed(), 9000);
}

TEST_F(NetWindow, AConnectionBrokenMidCaptureIsTheDeviceGoingAway) {
  auto sim = std::make_unique<test::TSimProcess>(QStringList{"--listen", "rfc2217://127.0.0.1:0"});
  TForm1& f = Start(sim->Device());
  ASSERT_TRUE(f.Link().IsOpen()) << Hint();
  f.State.TriggerValue = 0x00;  // never triggers: the capture waits
  f.State.TriggerMask = 0x01;
  Deadline(10000);
  // Runs inside the START click, which is still waiting for a trigger after 500 ms; the click
  // returns once the window notices the lost connection.
  QTimer::singleShot(500, form.get(), [&] { sim->Stop(); });
  f.ButtonStart->click();
  EXPECT_FALSE(f.Link().IsOpen());
  EXPECT_NE(Hint().find("the device went away"), std::string::npos) << Hint();
  EXPECT_EQ(f.State.Acquiring, 0);
  EXPECT_EQ(f.Ticks().ActiveWaits(), 0);
}

// The instrument's server killed in the middle of a slow capture: the window
// says which connection was lost, the LED is not green, and the next START
// connects again, saying why when it cannot.
TEST_F(NetWindow, ALostLinkSaysSoAndTheNextStartConnectsAgain) {
  const int listen = test::FreeLoopbackPort();
  const std::string url = Url("rfc2217", listen);
  const QStringList args{"--listen", QString::fromStdString(url)};
  auto sim = std::make_unique<test::TSimProcess>(args);
  ASSERT_EQ(sim->Device(), url);
  TForm1& f = Start(url);
  ASSERT_TRUE(f.Link().IsOpen()) << Hint();
  ASSERT_TRUE(boxes.shown.empty());
  f.ComboBox1->setCurrentIndex(13);  // 16 ms per sample: half a minute for a capture
  f.ComboBox1Click(13);
  f.State.TriggerValue = 0x00;  // and it never triggers
  f.State.TriggerMask = 0x01;
  Deadline(30000);
  QTimer::singleShot(700, form.get(), [&] { sim->Stop(); });
  f.ButtonStart->click();
  const std::string end = "127.0.0.1:" + std::to_string(listen);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text.toStdString(),
            "The connection to " + end + " was lost.\n\nSTART connects again.");
  EXPECT_NE(f.LED1->Color(), ruva::platform::TLedColor::lcGreen);
  EXPECT_FALSE(f.ButtonBreak->isEnabled());
  EXPECT_TRUE(f.ButtonStart->isEnabled());
  EXPECT_EQ(f.State.AutoRepeat, 0);
  EXPECT_NE(Hint().find("the connection to " + end + " was lost"), std::string::npos) << Hint();

  // Nothing listens there now: the refusal says so.
  f.ButtonStart->click();
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text.toStdString(),
            "Please select another interface!\n\nNothing listens at " + end +
                " (is ser2net or ruva-sim running there?).");

  // The instrument is back: the next START connects and captures.
  sim = std::make_unique<test::TSimProcess>(args);
  ASSERT_EQ(sim->Device(), url);
  f.AA55Pattern1->trigger();
  EXPECT_EQ(boxes.shown.size(), 2u);
  ASSERT_EQ(f.State.BufferFull, 1);
  EXPECT_EQ(f.State.Samples[1], 0x55);
  ExpectIdle(f);
}

TEST_F(NetWindow, ConnectingLeavesTheWindowUsableAndBreakGivesItUp) {
  test::TMuteServer mute;  // takes the connection, never negotiates
  TForm1& f = StartThenName(Url("rfc2217", mute.Port()));
  const std::size_t boxesBefore = boxes.shown.size();
  bool lit = false, breakable = false;
  std::string hint;
  QTimer::singleShot(300, form.get(), [&] {
    lit = f.LED1->Lit();
    breakable = f.ButtonBreak->isEnabled();
    hint = Hint();
    f.Dump1->trigger();  // the menus answer meanwhile
    f.ButtonBreak->click();
  });
  Deadline(8000);
  QElapsedTimer t;
  t.start();
  f.ButtonStart->click();
  EXPECT_LT(t.elapsed(), 4000) << "BREAK ended the connect, not its time limit";
  EXPECT_TRUE(lit);
  EXPECT_TRUE(breakable);
  EXPECT_NE(hint.find("connecting"), std::string::npos) << hint;
  EXPECT_TRUE(f.Memo1->isVisible()) << "the dump ran during the connect";
  EXPECT_EQ(boxes.shown.size(), boxesBefore) << "giving up is no failure";
  EXPECT_FALSE(f.Link().IsOpen());
  EXPECT_FALSE(f.LED1->Lit());
  EXPECT_FALSE(f.ButtonBreak->isEnabled());
  EXPECT_TRUE(f.ButtonStart->isEnabled());
  EXPECT_EQ(f.State.Acquiring, 0);
}

// Start-up connects the same way: the window answers meanwhile, and BREAK
// gives up a server that would hold it for the whole time limit.
TEST_F(NetWindow, StartUpConnectsWithoutHoldingTheWindow) {
  test::TMuteServer mute;
  std::string hint;
  QTimer::singleShot(300, [&] {
    hint = Hint();
    form->ButtonBreak->click();
  });
  QElapsedTimer t;
  t.start();
  TForm1& f = Start(Url("rfc2217", mute.Port()));
  EXPECT_LT(t.elapsed(), 4000) << "BREAK ended the connect, not its time limit";
  EXPECT_NE(hint.find("connecting"), std::string::npos) << hint;
  EXPECT_FALSE(f.Link().IsOpen());
  EXPECT_FALSE(f.ButtonBreak->isEnabled());
  EXPECT_TRUE(f.ButtonStart->isEnabled());
  EXPECT_TRUE(boxes.shown.empty());
}

// A peer that answers with option request after option request, reading our
// answers or not: cut off with its reason, the window answering meanwhile and
// its memory staying small.
class NetWindowStorm : public NetWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(NetWindowStorm, IsCutOffWhileTheWindowAnswers) {
  test::TOptionStormServer storm(/*reads=*/GetParam());
  TForm1& f = StartThenName(Url("rfc2217", storm.Port()));
  const std::size_t boxesBefore = boxes.shown.size();
  const long before = test::ResidentKb().now;
  bool answered = false;
  QTimer::singleShot(0, form.get(), [&] {
    f.Dump1->trigger();
    answered = true;
  });
  Deadline(15000);
  f.ButtonStart->click();
  EXPECT_TRUE(answered) << "the window's events ran during the connect";
  ASSERT_EQ(boxes.shown.size(), boxesBefore + 1);
  const std::string text = boxes.shown.back().text.toStdString();
  EXPECT_NE(text.find("kept negotiating telnet options"), std::string::npos) << text;
  EXPECT_EQ(storm.Connections(), 1);
  EXPECT_FALSE(f.Link().IsOpen());
  const long growthKb = test::ResidentKb().peak - before;
  RecordProperty("PeakGrowthKb", static_cast<int>(growthKb));
  if (!test::kUnderSanitizers) {
    EXPECT_LT(growthKb, 8 * 1024) << "kB more at the peak";
  }
}

// A server that negotiates well and then storms: cut off mid-capture, and
// the box says why.
TEST_F(NetWindow, AServerThatStormsOnceOpenIsCutOffWithItsReason) {
  test::TOptionStormServer storm(/*reads=*/false, /*seconds=*/20, /*negotiateMs=*/1000);
  TForm1& f = Start(Url("rfc2217", storm.Port()));
  ASSERT_TRUE(f.Link().IsOpen()) << Hint();
  f.State.TriggerValue = 0x00;  // never triggers: the capture waits
  f.State.TriggerMask = 0x01;
  Deadline(15000);
  f.ButtonStart->click();
  EXPECT_FALSE(f.Link().IsOpen());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text.toStdString(),
            "127.0.0.1:" + std::to_string(storm.Port()) +
                " kept negotiating telnet options (more than 256 requests); the connection was "
                "cut off.\n\nSTART connects again.");
  EXPECT_EQ(f.State.Acquiring, 0);
}

INSTANTIATE_TEST_SUITE_P(Peers, NetWindowStorm, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "Reading" : "NotReading");
});

}  // namespace
}  // namespace ruva::analyzer
