// The words and numbers both network backends share: names that never
// resolve, the LED hint's note, and the answer waits a round trip lengthens.
#include <gtest/gtest.h>

#include "link/NetPort.h"
#include "link/WireContract.h"
#include "support/FakeSerialPort.h"

namespace ruva::link {
namespace {

// Only a whole last label counts, in either case and with or without the final dot: "invalidhost"
// and "notinvalid" merely contain the word, and in "bench.invalid.example" it is not last.
TEST(NetPort, NamesUnderInvalidAreRefusedWithoutAResolver) {
  for (const char* host : {"invalid", "bench.invalid", "A.B.INVALID", "x.invalid."})
    EXPECT_TRUE(IsReservedInvalidHost(host)) << host;
  for (const char* host :
       {"127.0.0.1", "invalidhost", "bench.invalid.example", "notinvalid", "::1"})
    EXPECT_FALSE(IsReservedInvalidHost(host)) << host;
}

TEST(NetPort, TheOpenNoteNamesTheEndAndWhatCannotReachTheInstrument) {
  TNetPortName rfc{ENetKind::Rfc2217, "bench-pc", 3333, -1};
  EXPECT_EQ(NetOpenNote(rfc, false, 0), "RFC 2217 at bench-pc:3333, negotiated");
  EXPECT_EQ(
      NetOpenNote(rfc, true, 40),
      "RFC 2217 at bench-pc:3333, without COM-PORT-OPTION, 40 ms added to each wait for an answer; "
      "the reset (DTR) and the flush cannot be sent to the instrument");
  // An IPv6 address is put in brackets, as its own colons would run into the one before the port
  // number.
  TNetPortName raw{ENetKind::RawTcp, "::1", 2000, -1};
  EXPECT_EQ(
      NetOpenNote(raw, false, 0),
      "raw TCP to [::1]:2000; the reset (DTR) and the flush cannot be sent to the instrument");
}

class TSlowPort : public test::TFakeSerialPort {
 public:
  int extra = 0;
  int ExtraAnswerMs() const override { return extra; }
};

TEST(NetPort, AnswerWaitsGrowByTheRoundTripInWholeTicks) {
  TSlowPort port;
  // The base wait is 12 ticks, and the extra time is rounded up to ticks of 100 ms: 1 and 100 ms
  // add one, 101 ms adds two, 1000 ms adds ten.
  const std::pair<int, int> cases[] = {{0, 12}, {1, 13}, {100, 13}, {101, 14}, {1000, 22}};
  for (auto [ms, ticks] : cases) {
    port.extra = ms;
    EXPECT_EQ(AnswerTicks(kCaptureBreakTicks, port), ticks) << ms;
  }
}

}  // namespace
}  // namespace ruva::link
