// Random well-formed I2C traffic, rendered into samples, decodes to the
// transactions that made it: messages of one or more segments joined by
// repeated STARTs, random bytes and acknowledges, steps of 1..3 samples, and
// between messages either a clock pulse or a bus idling high.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analyzer/decoders/BusWriter.h"
#include "analyzer/decoders/I2cDecoder.h"

namespace ruva::analyzer::decoders {
namespace {

using test::StateWith;
using test::TI2cWriter;

// Tokens: "S", "Sr", "P", and per frame its hex value, "+"/"-" for ACK/NACK
// and its place: "a" address, "w1".. written, "r1".. read.
std::string FrameToken(std::uint8_t value, bool nack, int frame, bool read) {
  char text[24];
  if (frame == 0)
    std::snprintf(text, sizeof text, "%02X%ca", value, nack ? '-' : '+');
  else
    std::snprintf(text, sizeof text, "%02X%c%c%d", value, nack ? '-' : '+', read ? 'r' : 'w',
                  frame);
  return text;
}

std::vector<std::string> Tokens(const std::vector<TI2cEvent>& events) {
  std::vector<std::string> tokens;
  for (const TI2cEvent& e : events) {
    switch (e.kind) {
      case EI2cEvent::Start:
        tokens.push_back("S");
        break;
      case EI2cEvent::Restart:
        tokens.push_back("Sr");
        break;
      case EI2cEvent::Stop:
        tokens.push_back("P");
        break;
      case EI2cEvent::Byte:
        tokens.push_back(FrameToken(e.value, e.nack, e.frame, e.read));
        break;
    }
  }
  return tokens;
}

struct Traffic {
  std::vector<std::uint8_t> samples;
  std::vector<std::string> tokens;
  int idleGaps = 0;
};

// Messages until the buffer would overflow; the last STOP is followed by a
// low clock or by idle up to the end of the buffer.
Traffic RandomTraffic(std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  constexpr int kWorstMessage = 4 + 3 * (4 + 6 * 27) * 3 + 12;  // segments of six frames
  TI2cWriter bus(pick(1, 3));
  Traffic t;
  bus.Idle(pick(1, 20));
  bool first = true;
  while (bus.Size() + kWorstMessage + 40 < kSampleCount) {
    if (!first) {
      if (pick(0, 1)) {
        bus.Idle(pick(0, 15));  // STOP and START under one high clock
        ++t.idleGaps;
      } else {
        bus.ClockLow(pick(1, 15));
        bus.Put(true, true, pick(1, 5));
      }
    }
    first = false;
    bus.Start();
    t.tokens.push_back("S");
    const int segments = pick(1, 3);
    for (int seg = 0; seg < segments; ++seg) {
      if (seg > 0) {
        bus.RepeatedStart();
        t.tokens.push_back("Sr");
      }
      const auto address = static_cast<std::uint8_t>(pick(0, 255));
      const bool read = address & 1;
      const bool addrNack = pick(0, 3) == 0;
      bus.Frame(address, addrNack);
      t.tokens.push_back(FrameToken(address, addrNack, 0, read));
      const int bytes = pick(0, 5);
      for (int b = 1; b <= bytes; ++b) {
        const auto value = static_cast<std::uint8_t>(pick(0, 255));
        const bool nack = pick(0, 3) == 0;
        bus.Frame(value, nack);
        t.tokens.push_back(FrameToken(value, nack, b, read));
      }
    }
    bus.Stop();
    t.tokens.push_back("P");
  }
  if (pick(0, 1)) bus.ClockLow(3);
  bus.IdleUntil(kSampleCount);
  t.samples = bus.Samples();
  return t;
}

TEST(I2cProperty, RandomTransactionsDecodeToThemselves) {
  std::mt19937 rng(20240611);
  int idleGaps = 0;
  for (int round = 0; round < 300; ++round) {
    const Traffic t = RandomTraffic(rng);
    ASSERT_EQ(t.samples.size(), static_cast<std::size_t>(kSampleCount));
    // The higher cursor below 2047, so that a final STOP idling high to the
    // end is evaluated.
    const auto s = StateWith(t.samples, 0, 2046);
    EXPECT_EQ(Tokens(DecodeI2c(s)), t.tokens) << "round " << round;
    idleGaps += t.idleGaps;
  }
  EXPECT_GT(idleGaps, 100);  // the shared high phase is well exercised
}

}  // namespace
}  // namespace ruva::analyzer::decoders
