/*
 * Drives an instrument link against a fake serial port in a temporary work folder, checking which
 * device it opens, how it pulses the modem lines and what text it gives about its state. The fake
 * port records its calls in a log, and most tests compare that log or the link's state text after
 * a short run of opens, closes and port changes. Time is simulated: waiting on the pump advances
 * the tick counter, so pulse lengths are measured in ticks without real delay. Port numbers count
 * from 0 while the texts count from 1, so port 1 reads as COM-2.
 */
#include <gtest/gtest.h>

#include "link/InstrumentLink.h"
#include "support/FakeSerialPort.h"
#include "support/TempDir.h"

namespace ruva::link {
namespace {

class TTickingPump : public IEventPump {
 public:
  // Must be set before anything waits, because WaitForEvents dereferences it unchecked.
  TTickCounter* counter = nullptr;
  void ProcessPending() override {}
  // Each wait counts as one tick, so a loop that waits for a tick count ends by itself, without a
  // clock or real events.
  void WaitForEvents() override { counter->Tick(); }
  bool Quitting() const override { return false; }
};

struct LinkFixture : ::testing::Test {
  test::TTempDir dir;
  test::TFakeSerialPort port;
  TTickingPump pump;
  // The counter needs the pump to be built and the pump needs the counter to tick, so the
  // constructor body closes the circle. Members are built in declaration order, which is why dir,
  // port and pump stand before their users.
  TTickCounter ticks{pump, {}, {}};
  TInstrumentLink link{port, kAnalyzerSerialSettings, 1, dir.Path()};
  LinkFixture() {
    pump.counter = &ticks;
    port.devices = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/pts/4"};
  }
};

TEST_F(LinkFixture, OpensTheMappedDeviceWithTheLinkSettings) {
  // The blank first line belongs to port 0; the second is the one for the fixture's port 1.
  dir.Write("RUVA.PORTS", "\n/dev/pts/4\n");
  ASSERT_TRUE(link.Open());
  EXPECT_EQ(port.openDevice, "/dev/pts/4");
  EXPECT_EQ(port.openedWith.baud, 38400);
  EXPECT_EQ(port.openedWith.inBufSize, 4096);
  EXPECT_EQ(port.openedWith.outBufSize, 2048);
  EXPECT_FALSE(port.openedWith.enableDtrOnOpen);
  EXPECT_TRUE(link.Open()) << "already open: only reports success";
  EXPECT_EQ(std::count(port.log.begin(), port.log.end(), "open /dev/pts/4"), 1);
}

TEST_F(LinkFixture, PortNumberChangesOnlyWhileClosed) {
  ASSERT_TRUE(link.Open());
  link.SetComPort(2);
  EXPECT_EQ(link.ComPort(), 1);
  link.Close();
  link.SetComPort(2);
  EXPECT_EQ(link.ComPort(), 2);
}

TEST_F(LinkFixture, PortAboveThreeNamesNoDevice) {
  // Only ports 0 to 3 have a default device, so the open fails before the port is asked.
  link.SetComPort(7);
  EXPECT_FALSE(link.Open());
  EXPECT_TRUE(port.log.empty()) << "nothing was even tried";
}

TEST_F(LinkFixture, ResetPulseFlushesBeforeDtrDropsAndHoldsItSixTicks) {
  ASSERT_TRUE(link.Open());
  // Drops the entry left by the open, so the comparison below sees the pulse's calls alone.
  port.log.clear();
  std::uint64_t dtrLowAt = 0, dtrHighAt = 0;
  // Stamps the tick count at the moment of each DTR change; the log alone would show the order but
  // not the time between.
  port.onCall = [&](const std::string& call) {
    if (call == "dtr 0") dtrLowAt = ticks.Now();
    if (call == "dtr 1") dtrHighAt = ticks.Now();
  };
  link.ResetPulse(ticks, /*flushFirst=*/true);
  EXPECT_EQ(port.log, (std::vector<std::string>{"flush", "dtr 0", "dtr 1", "rts 1"}));
  EXPECT_GE(dtrHighAt - dtrLowAt, 6u);

  port.log.clear();
  link.ResetPulse(ticks, /*flushFirst=*/false);  // the pulse generator's
  EXPECT_EQ(port.log, (std::vector<std::string>{"dtr 0", "dtr 1", "rts 1"}));
}

TEST_F(LinkFixture, ClosedPortSendsAndPulsesNothing) {
  EXPECT_EQ(link.SendByte(BreakByte), 0);
  link.ResetPulse(ticks, true);
  link.Flush();
  EXPECT_TRUE(port.log.empty());
  EXPECT_EQ(ticks.Now(), 0u) << "no wait without a port";
}

TEST_F(LinkFixture, ConfigRoundTripInTheWorkFolder) {
  EXPECT_EQ(link.ReadLinkConfig(), std::nullopt);
  link.SetComPort(3);
  ASSERT_TRUE(link.WriteLinkConfig());
  // The file holds the port number as one raw byte, not as a digit, and counts from 0.
  EXPECT_EQ(dir.Read("RUVA.CFG"), std::string("\x03", 1));
  EXPECT_EQ(link.ReadLinkConfig(), 3);
}

// A RUVA.PORTS that cannot be used ends the LED's hint, naming the file and
// the default device opened instead, until an open finds it good again.
TEST_F(LinkFixture, AnUnusablePortMapIsNamedInTheHint) {
  dir.Write("RUVA.PORTS", "\n/dev/pts/\x01\n");
  ASSERT_TRUE(link.Open());
  EXPECT_EQ(port.openDevice, "/dev/ttyS1");
  EXPECT_EQ(link.PortMapProblem(), dir.File("RUVA.PORTS") +
                                       " line 2 is no device name (it holds control characters); "
                                       "COM-2 is /dev/ttyS1");
  EXPECT_EQ(link.PortStateText(), "COM-2 (/dev/ttyS1): open\n" + link.PortMapProblem());
  link.Close();
  // The map is looked up again by the next open, so a corrected file clears the problem without a
  // new link.
  dir.Write("RUVA.PORTS", "\n/dev/pts/4\n");
  ASSERT_TRUE(link.Open());
  EXPECT_EQ(link.PortMapProblem(), "");
  EXPECT_EQ(link.PortStateText(), "COM-2 (/dev/pts/4): open");
}

// The LED's hint: which device, and open, failed with its reason, or gone.
TEST_F(LinkFixture, PortStateTextNamesTheDeviceAndWhatHappened) {
  int changes = 0;
  link.SetStateChangeHandler([&] { ++changes; });
  EXPECT_EQ(link.PortStateText(), "COM-2: not open");
  ASSERT_TRUE(link.Open());
  EXPECT_EQ(link.PortStateText(), "COM-2 (/dev/ttyS1): open");
  port.Lose();
  link.MarkLost();
  EXPECT_EQ(link.PortState(), TInstrumentLink::EPortState::Lost);
  EXPECT_EQ(link.PortStateText(),
            "COM-2 (/dev/ttyS1): the device went away; choose the port again");
  link.SetComPort(3);
  port.failure = "permission denied; your user must be in the group 'dialout' that owns the device";
  EXPECT_FALSE(link.Open());
  EXPECT_EQ(link.PortStateText(),
            "COM-4 (/dev/ttyS3): cannot be opened: permission denied; your user must be in the "
            "group 'dialout' that owns the device");
  link.SetComPort(7);  // RUVA.CFG may name a port that has no device
  EXPECT_FALSE(link.Open());
  EXPECT_EQ(link.PortStateText(), "COM-8: cannot be opened: no device belongs to this port");
  // One successful open, one loss and two failed opens make 4.
  EXPECT_EQ(changes, 4);
}

}  // namespace
}  // namespace ruva::link
