// The port of a device name: which transport a name asks for, one port per
// transport behind the one interface, and an open that takes its time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "link/InstrumentLink.h"
#include "link/PortByName.h"
#include "support/FakeSerialPort.h"
#include "support/TempDir.h"

namespace ruva::link {
namespace {

// The scheme alone decides, in upper or lower case, and whatever follows it is not checked here. A
// single slash, as in "socket:/x", does not make a scheme, so that name falls to the tty, as the
// empty one does.
TEST(PortByName, TheNameChoosesTheTransport) {
  const struct {
    const char* name;
    ETransport transport;
  } cases[] = {
      {"/dev/ttyS0", ETransport::Tty},
      {"/dev/pts/3", ETransport::Tty},
      {"rfc2217://bench:2217", ETransport::Rfc2217},
      {"RFC2217://bench:2217", ETransport::Rfc2217},
      {"socket://127.0.0.1:2000", ETransport::RawTcp},
      {"Socket://127.0.0.1:2000?latency=5", ETransport::RawTcp},
      {"socket://", ETransport::RawTcp},  // malformed: its port says why
      {"rfc2217://", ETransport::Rfc2217},
      {"socket:/x", ETransport::Tty},
      {"", ETransport::Tty},
  };
  for (const auto& c : cases) EXPECT_EQ(TransportOf(c.name), c.transport) << c.name;
}

// Makes fake ports and keeps a note of which transport each one is for.
class TFakePorts final : public TPortByName {
 public:
  // Grows by one for each port made, so a reused port shows as an unchanged list.
  std::vector<ETransport> made;
  // Borrowed: the unique_ptr returned by Make owns the port, so this is usable only while the base
  // class keeps that port.
  test::TFakeSerialPort* last = nullptr;

 private:
  std::unique_ptr<ISerialPort> Make(ETransport transport) override {
    made.push_back(transport);
    auto port = std::make_unique<test::TFakeSerialPort>();
    port->devices = {"/dev/ttyS0", "/dev/ttyS1", "socket://h:1", "rfc2217://h:2"};
    last = port.get();
    return port;
  }
};

TEST(PortByName, OnePortPerTransportAndItsEventsComeThrough) {
  TFakePorts port;
  std::vector<std::uint8_t> received;
  int lost = 0;
  // Both handlers are set before any port exists, yet events of ports made later must reach them.
  port.SetReceiveHandler(
      [&](const std::uint8_t* d, int n) { received.insert(received.end(), d, d + n); });
  port.SetLostHandler([&] { ++lost; });
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.Send(nullptr, 0), 0) << "nothing made yet, nothing sent";

  ASSERT_TRUE(port.Open("/dev/ttyS0", kAnalyzerSerialSettings));
  // Sent through the inner port directly, to show that its data comes out of the outer one.
  port.last->Inject({1, 2});
  EXPECT_EQ(received, (std::vector<std::uint8_t>{1, 2}));
  port.Close();
  // Another device on the same transport must not call Make again.
  ASSERT_TRUE(port.Open("/dev/ttyS1", kAnalyzerSerialSettings));
  EXPECT_EQ(port.made, std::vector<ETransport>{ETransport::Tty})
      << "the same transport: the same port";
  port.Close();

  ASSERT_TRUE(port.Open("socket://h:1", kAnalyzerSerialSettings));
  // The port is still open on the socket, so the other name is not looked at and no RFC 2217 port
  // is made; the list stays at two entries.
  ASSERT_TRUE(port.Open("rfc2217://h:2", kAnalyzerSerialSettings)) << "already open: just true";
  EXPECT_EQ(port.made, (std::vector<ETransport>{ETransport::Tty, ETransport::RawTcp}));
  port.Close();
  ASSERT_TRUE(port.Open("rfc2217://h:2", kAnalyzerSerialSettings));
  EXPECT_EQ(port.made.back(), ETransport::Rfc2217);
  // Losing the inner port must both reach the outer handler and leave the outer port closed.
  port.last->Lose();
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(port.IsOpen());

  // This name is not among the fake's devices, so the reason has to be passed up from the inner
  // port.
  EXPECT_FALSE(port.Open("rfc2217://gone:3", kAnalyzerSerialSettings));
  EXPECT_EQ(port.OpenFailure(), "there is no such device") << "the failure of the port that tried";
}

// A port whose open ends later, from the event loop.
class TSlowOpenPort final : public test::TFakeSerialPort {
 public:
  bool pending = false;
  // Only notes that an open is under way; how it ends is decided later by Finish.
  EOpen BeginOpen(const std::string&, const TSerialSettings&) override {
    pending = true;
    return EOpen::Pending;
  }
  bool Opening() const override { return pending; }
  void CancelOpen() override { pending = false; }
  // Plays the event loop's part. The pending flag is cleared before the report, so a handler that
  // asks Opening() gets false, and the report is made whether Open succeeded or not, leaving the
  // listener to look at the result.
  void Finish(const std::string& device) {
    pending = false;
    Open(device, kAnalyzerSerialSettings);
    ReportOpened();
  }
};

// Takes one link through three slow opens: one that succeeds, one that is cancelled and one that
// fails.
TEST(PortByName, ALinkIsConnectingUntilThePortSaysHowItEnded) {
  test::TTempDir dir;
  TSlowOpenPort port;
  port.devices = {"/dev/ttyS1"};
  TInstrumentLink link(port, kAnalyzerSerialSettings, 1, dir.Path());
  int changes = 0;
  link.SetStateChangeHandler([&] { ++changes; });

  EXPECT_EQ(link.BeginOpen(), ISerialPort::EOpen::Pending);
  EXPECT_TRUE(link.Connecting());
  EXPECT_EQ(link.PortStateText(), "COM-2 (/dev/ttyS1): connecting\u2026");
  port.Finish("/dev/ttyS1");
  EXPECT_FALSE(link.Connecting());
  EXPECT_TRUE(link.IsOpen());
  EXPECT_EQ(link.PortState(), TInstrumentLink::EPortState::Open);
  link.Close();

  EXPECT_EQ(link.BeginOpen(), ISerialPort::EOpen::Pending);
  // Cancelling must reach the port, and it counts as not opened rather than as a failure.
  link.CancelOpen();
  EXPECT_FALSE(port.pending);
  EXPECT_EQ(link.PortState(), TInstrumentLink::EPortState::NotOpened);

  EXPECT_EQ(link.BeginOpen(), ISerialPort::EOpen::Pending);
  port.failure = "nothing listens at h:2";
  // This device is not in the fake's list, so the open ends in failure and the link must take over
  // the port's reason.
  port.Finish("/dev/ttyS9");
  EXPECT_EQ(link.PortState(), TInstrumentLink::EPortState::OpenFailed);
  EXPECT_EQ(link.OpenFailure(), "nothing listens at h:2");
  // A lower bound, so extra notifications are allowed; what matters is that the changes are
  // reported.
  EXPECT_GE(changes, 5);
}

}  // namespace
}  // namespace ruva::link
