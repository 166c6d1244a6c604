// The RFC 2217 negotiation both programs run, over a scripted socket: the
// server's side is the simulator's codec, or a peer that misbehaves.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/NetHandshake.h"
#include "link/NetPort.h"

namespace ruva::link {
namespace {

// A socket whose peer is a function of what we wrote.
class TScriptedIo final : public INetIo {
 public:
  // What the peer sends back for the bytes we wrote (appended to the input).
  std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)> peer;
  // Anything but Ok makes writes fail before the peer sees the bytes.
  EWrite writeResult = EWrite::Ok;
  bool closed = false;
  std::vector<std::uint8_t> input;
  std::size_t written = 0;

  EWrite Write(const std::uint8_t* data, std::size_t count) override {
    // Counted before the result is checked, so bytes offered to a stalled or broken socket also
    // count toward the limit tested below.
    written += count;
    if (writeResult != EWrite::Ok) return writeResult;
    if (peer) {
      // The peer answers within the write itself, so its reply is already waiting at the next
      // Read.
      const auto answer = peer({data, data + count});
      input.insert(input.end(), answer.begin(), answer.end());
    }
    return EWrite::Ok;
  }
  int Read(std::uint8_t* data, int max) override {
    // 0 means nothing to read yet and -1 means the peer has closed. Queued bytes are handed out
    // first, so a close is seen only once the input is drained.
    if (input.empty()) return closed ? -1 : 0;
    const int n = std::min<int>(max, static_cast<int>(input.size()));
    std::copy_n(input.begin(), n, data);
    input.erase(input.begin(), input.begin() + n);
    return n;
  }
};

// The latency of -1 is what a name without a latency setting parses to.
const TNetPortName kName{ENetKind::Rfc2217, "127.0.0.1", 2217, -1};

struct TCase {
  const char* name;
  std::function<void(TScriptedIo&)> setUp;
  TRfc2217Handshake::EState state;
  std::string failure;
};

// Steps the driver as the ports do, 10 ms of the clock per step.
TEST(NetHandshake, EndsDoneOrWithTheReasonOfItsPeer) {
  TRfc2217Server server;
  const auto serve = [&server](const std::vector<std::uint8_t>& in) {
    server.Receive(in.data(), static_cast<int>(in.size()));
    return server.TakeOutput();
  };
  // Answers any write with 64 commands of 3 bytes, 192 in total, that switch between DO (253) and
  // DONT (254) for the same option. Since no command repeats the one before it, ignoring repeated
  // requests is not enough to end the exchange.
  const auto storm = [](const std::vector<std::uint8_t>&) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < 64; ++i) out.insert(out.end(), {255, std::uint8_t(i % 2 ? 254 : 253), 0});
    return out;
  };
  const std::vector<TCase> cases = {
      {"an RFC 2217 server",
       [&](TScriptedIo& io) {
         // The server is shared through the lambdas' captures, so it is made anew here. Its own
         // opening offers are placed in the input before the client has written anything.
         server = TRfc2217Server();
         server.Start();
         io.input = server.TakeOutput();
         io.peer = serve;
       },
       TRfc2217Handshake::EState::Done, ""},
      {"a peer that stops reading",
       [](TScriptedIo& io) { io.writeResult = INetIo::EWrite::Stalled; },
       TRfc2217Handshake::EState::Failed, NetStoppedReadingText(kName)},
      {"a peer that breaks the connection",
       [](TScriptedIo& io) { io.writeResult = INetIo::EWrite::Broken; },
       TRfc2217Handshake::EState::Failed, NetClosedText(kName)},
      {"a peer that closes", [](TScriptedIo& io) { io.closed = true; },
       TRfc2217Handshake::EState::Failed, NetClosedText(kName)},
      {"a peer that storms options", [&](TScriptedIo& io) { io.peer = storm; },
       TRfc2217Handshake::EState::Failed, NetKeepsNegotiatingText(kName)},
      {"a peer that never answers", [](TScriptedIo&) {}, TRfc2217Handshake::EState::Failed,
       NetNoNegotiationText(kName)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedIo io;
    c.setUp(io);
    TRfc2217Client client;
    TRfc2217Handshake handshake(client, kName);
    // A start other than 0 shows that the round trip is a difference and not the bare clock value.
    std::int64_t now = 1000;
    handshake.Start(kAnalyzerSerialSettings, now);
    auto state = handshake.Step(io, now);
    // At 10 ms a step this allows 20 seconds of simulated time, which has to outlast the
    // negotiation timeout for the silent peer to fail. The bound also turns a driver that never
    // finishes into a failed check instead of a hang.
    for (int i = 0; i < 2000 && state == TRfc2217Handshake::EState::Negotiating; ++i) {
      now += 10;
      state = handshake.Step(io, now);
    }
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(handshake.Failure(), c.failure);
    if (c.state == TRfc2217Handshake::EState::Done) {
      EXPECT_TRUE(client.Negotiated());
      // Measured from Start to the step that found the negotiation done: ending at 1010 would give
      // 10.
      EXPECT_EQ(handshake.RoundTripMs(), now - 1000);
    }
    // Matters most for the storm, where each reply to the peer brings another 192 bytes to react
    // to.
    EXPECT_LE(io.written, 4096u) << "what a peer makes us write stays bounded";
  }
}

// The wait is the time left until the limit: the full timeout at the start, 1 ms just before the
// end, and 0 rather than -50 when 50 ms late.
TEST(NetHandshake, WaitsNoLongerThanTheTimeLimit) {
  TRfc2217Client client;
  TRfc2217Handshake handshake(client, kName);
  handshake.Start(kAnalyzerSerialSettings, 0);
  EXPECT_EQ(handshake.WaitMs(0), kNetNegotiationTimeoutMs);
  EXPECT_EQ(handshake.WaitMs(kNetNegotiationTimeoutMs - 1), 1);
  EXPECT_EQ(handshake.WaitMs(kNetNegotiationTimeoutMs + 50), 0);
}

}  // namespace
}  // namespace ruva::link
