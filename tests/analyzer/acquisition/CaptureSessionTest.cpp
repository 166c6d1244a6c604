// The capture session on a scripted port: the instrument's answers come as
// the events of a pump whose every wait is one tick, so each test runs in no
// time and counts ticks exactly.
#include <gtest/gtest.h>

#include <deque>

#include "analyzer/acquisition/CaptureSession.h"
#include "link/WireContract.h"
#include "support/FakeSerialPort.h"

namespace ruva::analyzer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A receive queue that DropInput empties, and an instrument script keyed by
// the bytes it is sent.
class TQueuedPort : public test::TFakeSerialPort {
 public:
  std::deque<Bytes> queue;  // received, not yet delivered
  void DropInput() override {
    TFakeSerialPort::DropInput();
    queue.clear();
  }
  void DeliverOne() {
    if (queue.empty()) return;
    const Bytes chunk = queue.front();
    queue.pop_front();
    Inject(chunk);
  }
};

// Each wait delivers one queued chunk and lets one tick pass.
class TTickPump : public link::IEventPump {
 public:
  TQueuedPort* port = nullptr;
  link::TTickCounter* ticks = nullptr;
  std::function<void()> onEvent;  // runs on every event, after the delivery
  int events = 0;
  void ProcessPending() override { port->DeliverOne(); }
  void WaitForEvents() override {
    ++events;
    port->DeliverOne();
    ticks->Tick();
    if (onEvent) onEvent();
    if (events == 100000) {
      ADD_FAILURE() << "a wait that never ends";
      port->Lose();  // ends it
    }
  }
  bool Quitting() const override { return false; }
};

Bytes Reply(std::uint8_t status, std::size_t samples, std::uint8_t seed) {
  Bytes r(1 + samples);
  r[0] = status;
  for (std::size_t i = 1; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 3 + seed);
  return r;
}

class Session : public ::testing::Test {
 protected:
  TAnalyzerState s;
  TQueuedPort port;
  TTickPump pump;
  link::TTickCounter ticks{pump, {}, {}};
  std::unique_ptr<TCaptureSession> session;
  // What the instrument answers to the arm and to the break byte.
  Bytes onArm, onBreak;

  Session() {
    port.devices = {"/dev/ttyS1"};
    port.Open("/dev/ttyS1", link::kAnalyzerSerialSettings);
    pump.port = &port;
    pump.ticks = &ticks;
    port.SetReceiveHandler([this](const std::uint8_t* d, int n) { session->Receive(d, n); });
    port.SetLostHandler([this] { session->Lost(); });
    port.onCall = [this, sentBefore = std::size_t{0}](const std::string& call) mutable {
      if (call != "writeout") return;
      const bool arm = port.sent.size() - sentBefore == link::kCommandLength;
      sentBefore = port.sent.size();
      const Bytes& answer = arm ? onArm : onBreak;
      if (!answer.empty()) port.queue.push_back(answer);
    };
    session = std::make_unique<TCaptureSession>(s, port, ticks);
    port.log.clear();
  }
  std::size_t At(const std::string& call) const {
    return static_cast<std::size_t>(std::find(port.log.begin(), port.log.end(), call) -
                                    port.log.begin());
  }
};

TEST_F(Session, StaleBytesBeforeTheArmAreDroppedAndNeverCompleteIt) {
  port.queue = {Reply('D', 2048, 1)};  // a whole old reply still waiting
  onArm = Reply('D', 2048, 9);
  ASSERT_TRUE(session->Arm(link::kModeAA55Pattern));
  EXPECT_LT(At("drop input"), At("send " + std::to_string(port.sent.at(0))));
  ASSERT_EQ(port.sent.size(), 7u);
  EXPECT_EQ(port.sent[6], link::kModeAA55Pattern);
  EXPECT_EQ(session->Wait(), ECaptureEnd::Complete);
  EXPECT_EQ(s.Samples[0], onArm[1]);
  EXPECT_EQ(s.Samples[2047], onArm[2048]);
}

TEST_F(Session, AnUnansweredBreakResetsTheInstrumentAfterTwelveTicks) {
  ASSERT_TRUE(session->Arm(0));
  EXPECT_EQ(session->Wait(5), ECaptureEnd::TimedOut);
  EXPECT_EQ(s.Acquiring, 1);
  std::uint64_t breakAt = 0, flushAt = 0, dtrOnAt = 0;
  port.onCall = [&](const std::string& call) {
    if (call == "send 0") breakAt = ticks.Now();
    if (call == "flush") flushAt = ticks.Now();
    if (call == "dtr 1") dtrOnAt = ticks.Now();
  };
  EXPECT_EQ(session->Break(), EBreakEnd::Reset);
  EXPECT_EQ(s.Acquiring, 0);
  EXPECT_EQ(flushAt - breakAt, 12u);
  EXPECT_GE(dtrOnAt - flushAt, 6u) << "DTR low for the reset pulse";
  EXPECT_EQ(std::vector<std::string>(port.log.end() - 4, port.log.end()),
            (std::vector<std::string>{"flush", "dtr 0", "dtr 1", "rts 1"}));
}

TEST_F(Session, AnAnsweredBreakGoesOnToTheSamplesWithoutAReset) {
  onBreak = Reply('D', 2048, 4);
  ASSERT_TRUE(session->Arm(0));
  EXPECT_EQ(session->Wait(3), ECaptureEnd::TimedOut);
  EXPECT_EQ(session->Break(), EBreakEnd::Answered);
  EXPECT_EQ(session->Wait(), ECaptureEnd::Complete);
  EXPECT_EQ(At("flush"), port.log.size()) << "no reset";
}

TEST_F(Session, TheProgramsResetHookReplacesTheBarePulse) {
  int resets = 0;
  session = std::make_unique<TCaptureSession>(
      s, port, ticks, TCaptureHooks{.onPass = {}, .onBreakSent = {}, .reset = [&] { ++resets; }});
  ASSERT_TRUE(session->Arm(0));
  EXPECT_EQ(session->Break(), EBreakEnd::Reset);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(At("flush"), port.log.size());
}

struct TStopCase {
  const char* name;
  Bytes reply;  // what the instrument sends after the arm
  EBreakEnd end;
  bool breakSent;
  const char* note;
};

class StopCases : public Session, public ::testing::WithParamInterface<TStopCase> {};

// A stop before "D" is the break; after a "D" whose samples stopped it is a
// reset, since a break byte would only land among the samples.
TEST_P(StopCases, BreakBeforeDoneResetAfterIt) {
  onArm = GetParam().reply;
  ASSERT_TRUE(session->Arm(0));
  EXPECT_EQ(session->Wait(20), ECaptureEnd::TimedOut);
  EXPECT_EQ(session->ReplyNote(), GetParam().note);
  EXPECT_EQ(session->Stop(), GetParam().end);
  EXPECT_EQ(port.sent.size(), GetParam().breakSent ? 8u : 7u);
  EXPECT_EQ(s.Acquiring, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopCases,
    ::testing::Values(TStopCase{"Silent", {}, EBreakEnd::Reset, true, ""},
                      TStopCase{"ShortReply", Reply('D', 1000, 2), EBreakEnd::Reset, false,
                                "the instrument stopped after 1000 of 2048 samples"},
                      TStopCase{"DoneOnly", Bytes{'D'}, EBreakEnd::Reset, false,
                                "the instrument stopped after 0 of 2048 samples"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Session, AFirstByteOtherThanDoneFillsTheBufferAndSaysWhatCame) {
  onArm = Reply(0x15, 2048, 5);
  ASSERT_TRUE(session->Arm(0));
  EXPECT_EQ(session->Wait(), ECaptureEnd::NotDone);
  EXPECT_EQ(session->ReplyNote(), "the instrument answered 0x15 instead of D");
  EXPECT_FALSE(session->ShortReply());
}

TEST_F(Session, TheCallersStopConditionAndTheLossEndTheWait) {
  ASSERT_TRUE(session->Arm(0));
  EXPECT_EQ(session->Wait(kNoLimit, [this] { return pump.events >= 7; }), ECaptureEnd::Stopped);
  EXPECT_EQ(pump.events, 7);
  pump.onEvent = [this] { port.Lose(); };
  EXPECT_EQ(session->Wait(), ECaptureEnd::Ended);
  EXPECT_TRUE(session->IsLost());
  EXPECT_FALSE(session->Arm(0)) << "closed: nothing is sent";
}

}  // namespace
}  // namespace ruva::analyzer
