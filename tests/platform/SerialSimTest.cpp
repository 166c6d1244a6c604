// The QSerialPort backend and the link against ruva-sim on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <thread>

#include "link/InstrumentLink.h"
#include "platform/EventPump.h"
#include "platform/QtSerialPort.h"
#include "support/FloodingPty.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

namespace ruva::platform {
namespace {

using ruva::link::TInstrumentLink;
using ruva::link::TTickCounter;

constexpr std::uint8_t kStartupArm[7] = {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x00};

struct LinkRig {
  test::TTempDir dir;
  TQtSerialPort port;
  TQtEventPump pump;
  QTimer timer;
  TTickCounter ticks{pump, [this](bool on) { on ? timer.start() : timer.stop(); }, {}};
  TInstrumentLink link{port, ruva::link::kAnalyzerSerialSettings, 1, dir.Path()};
  std::vector<std::vector<std::uint8_t>> chunks;
  std::size_t received = 0;
  int lost = 0;

  LinkRig() {
    timer.setInterval(10);  // fast ticks: 10 ms
    QObject::connect(&timer, &QTimer::timeout, [this] { ticks.Tick(); });
    port.SetReceiveHandler([this](const std::uint8_t* d, int n) {
      chunks.emplace_back(d, d + n);
      received += static_cast<std::size_t>(n);
    });
    port.SetLostHandler([this] { ++lost; });
  }
  void MapCom2(const std::string& device) { dir.Write("RUVA.PORTS", "\n" + device + "\n"); }
  void Arm() {
    for (std::uint8_t b : kStartupArm) link.SendByte(b);
  }
  bool WaitForBytes(std::size_t n, int limitTicks = 500) {
    return ticks.TimedWait(limitTicks, [&] { return received >= n; });
  }
};

// A device that sends without end: what is held stays bounded, the surplus is
// dropped, the hint says what the device does, and the next command leaves
// nothing of it behind.
TEST(SerialFlood, TheSurplusIsDroppedTheHintSaysSoAndTheNextArmSeesNoneOfIt) {
  test::TFloodingPty pty;
  ASSERT_FALSE(pty.Device().empty());
  LinkRig rig;
  rig.MapCom2(pty.Device());
  ASSERT_TRUE(rig.link.Open());
  EXPECT_EQ(rig.link.PortStateText(), "COM-2 (" + pty.Device() + "): open");
  rig.ticks.TimedWait(50, [&] { return rig.port.DroppedBytes() > 0; });
  EXPECT_GT(rig.port.DroppedBytes(), 0u);
  EXPECT_EQ(rig.link.PortStateText(), "COM-2 (" + pty.Device() + "): open; " +
                                          ruva::link::kFloodText +
                                          ", and what it sends beyond is dropped");
  for (const auto& c : rig.chunks) EXPECT_LE(c.size(), 4096u);

  // The flood ends; the next command (an arm) drops what it left behind.
  pty.Stop();
  rig.Arm();
  const std::size_t before = rig.received;
  rig.ticks.TimedWait(20, [] { return false; });
  EXPECT_EQ(rig.received, before) << "stale bytes came after the arm";

  // Opened again, the port starts with a clean record.
  rig.link.Close();
  ASSERT_TRUE(rig.link.Open());
  EXPECT_EQ(rig.link.PortStateText(), "COM-2 (" + pty.Device() + "): open");
}

struct SerialSim : ::testing::Test {
  test::TSimProcess sim;
  LinkRig rig;
  void SetUp() override {
    ASSERT_EQ(sim.Device().rfind("/dev/", 0), 0u) << "ruva-sim published no device";
    rig.MapCom2(sim.Device());
  }
};

TEST_F(SerialSim, OpenResetAndArmIsAnsweredWithDoneAndSamplesInChunks) {
  ASSERT_TRUE(rig.link.Open());
  rig.link.ResetPulse(rig.ticks, /*flushFirst=*/true);  // a pty has no DTR: fails harmlessly
  EXPECT_TRUE(rig.link.IsOpen());
  rig.Arm();
  ASSERT_TRUE(rig.WaitForBytes(2049)) << "got " << rig.received;
  rig.ticks.TimedWait(20, [] { return false; });  // nothing more comes
  EXPECT_EQ(rig.received, 2049u);
  EXPECT_EQ(rig.chunks.front().front(), ruva::link::StatusDone);
  EXPECT_GT(rig.chunks.size(), 2u) << "the reply comes at the pace of the line";
  for (const auto& c : rig.chunks) EXPECT_LE(c.size(), 4096u);
}

TEST_F(SerialSim, ClosingAndReopeningIsAnsweredAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(rig.link.Open());
    rig.received = 0;
    rig.Arm();
    ASSERT_TRUE(rig.WaitForBytes(2049));
    rig.link.Close();
    EXPECT_FALSE(rig.link.IsOpen());
  }
}

TEST_F(SerialSim, ResetFlushDiscardsWhatTheInstrumentSentBefore) {
  ASSERT_TRUE(rig.link.Open());
  rig.Arm();
  rig.port.WaitUntilSent(1000);
  // The whole reply lands in the receive queue while no event runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // ~0.55 s at 38400 baud
  rig.link.ResetPulse(rig.ticks, /*flushFirst=*/true);
  rig.ticks.TimedWait(20, [] { return false; });
  EXPECT_EQ(rig.received, 0u);
}

TEST_F(SerialSim, DeviceThatGoesAwayIsNoticedOnce) {
  ASSERT_TRUE(rig.link.Open());
  sim.Stop();
  ASSERT_TRUE(rig.ticks.TimedWait(200, [&] { return rig.lost > 0; }));
  rig.ticks.TimedWait(30, [] { return false; });  // no storm follows
  EXPECT_EQ(rig.lost, 1);
  EXPECT_FALSE(rig.link.IsOpen());
  EXPECT_LE(rig.port.DeviceErrors(), 3);
  EXPECT_EQ(rig.link.SendByte(0x00), 0) << "goes on as with a closed port";
  EXPECT_FALSE(rig.link.Open()) << "the device is gone";
}

TEST(SerialPaths, WhatIsNoSerialDeviceDoesNotOpen) {
  LinkRig rig;
  rig.dir.Write("plain.txt", "not a tty");
  std::filesystem::create_directory(rig.dir.File("folder"));
  for (const std::string& path :
       {rig.dir.File("plain.txt"), rig.dir.File("folder"), std::string("/dev/null"),
        rig.dir.File("missing"), std::string(900, 'x'), std::string("relative name")}) {
    rig.MapCom2(path);
    EXPECT_FALSE(rig.link.Open()) << path;
    EXPECT_FALSE(rig.link.IsOpen());
  }
  rig.link.SetComPort(9);  // a number above 3 names no device
  EXPECT_FALSE(rig.link.Open());
}

}  // namespace
}  // namespace ruva::platform
