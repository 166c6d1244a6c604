// The hold limit of every port: what is held undelivered, and what arrives
// between two sends (one reply per command), each bounded by holdLimit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/HeldInput.h"

namespace ruva::link {
namespace {

// One step of a port's life: bytes arrive, a command goes out, or a chunk is
// handed over.
struct TStep {
  enum EKind { Arrive, Sent, Hand } kind;
  std::size_t count;
};

struct TCase {
  std::string name;
  std::size_t limit;
  std::vector<TStep> steps;
  std::size_t handed;     // bytes handed over in all
  std::uint64_t dropped;  // bytes dropped in all
  std::size_t held;       // still held at the end
};

std::vector<TCase> Cases() {
  using S = TStep;
  return {
      {"a reply within the limit is kept whole", 8, {{S::Arrive, 8}, {S::Hand, 100}}, 8, 0, 0},
      {"more than the limit held is dropped", 8, {{S::Arrive, 5}, {S::Arrive, 5}}, 0, 2, 8},
      {"handing over makes room for what is held",
       8,
       {{S::Arrive, 6}, {S::Hand, 4}, {S::Sent, 0}, {S::Arrive, 6}},
       4,
       0,
       8},
      // A port that hands each read over at once never holds anything: only
      // the count since the last send stops a device that never stops.
      {"since the last send: handed over at once, still bounded",
       8,
       {{S::Arrive, 5}, {S::Hand, 100}, {S::Arrive, 5}, {S::Hand, 100}},
       8,
       2,
       0},
      {"since the last send: nothing more until the next command",
       8,
       {{S::Arrive, 8}, {S::Hand, 100}, {S::Arrive, 1}, {S::Hand, 100}},
       8,
       1,
       0},
      {"a send opens the bound again",
       8,
       {{S::Arrive, 8}, {S::Hand, 100}, {S::Sent, 0}, {S::Arrive, 8}, {S::Hand, 100}},
       16,
       0,
       0},
      {"chunks are at most the size asked",
       10,
       {{S::Arrive, 10}, {S::Hand, 4}, {S::Hand, 4}},
       8,
       0,
       2},
  };
}

TEST(HeldInput, BoundsWhatIsHeldAndWhatArrivesSinceTheLastSend) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    THeldInput held;
    held.Reset(c.limit);
    std::size_t handed = 0;
    std::uint8_t next = 0;
    std::uint8_t expectNext = 0;
    for (const TStep& s : c.steps) {
      if (s.kind == TStep::Arrive) {
        std::vector<std::uint8_t> bytes(s.count);
        for (auto& b : bytes) b = next++;
        const std::uint64_t before = held.Dropped();
        const bool dropped = held.Take(bytes.data(), bytes.size());
        EXPECT_EQ(dropped, held.Dropped() > before);
      } else if (s.kind == TStep::Sent) {
        held.CommandSent();
      } else {
        for (const std::uint8_t b : held.Next(s.count)) {
          // Bytes come out in order; a dropped tail shows as a jump.
          EXPECT_GE(b, expectNext);
          expectNext = static_cast<std::uint8_t>(b + 1);
          ++handed;
        }
      }
    }
    EXPECT_EQ(handed, c.handed);
    EXPECT_EQ(held.Dropped(), c.dropped);
    EXPECT_EQ(held.Held(), c.held);
    EXPECT_EQ(held.Empty(), c.held == 0);
  }
}

TEST(HeldInput, ReopeningForgetsTheDropsAndTheCount) {
  THeldInput held;
  held.Reset(4);
  const std::uint8_t bytes[6] = {};
  EXPECT_TRUE(held.Take(bytes, 6));
  held.Reset(4);
  EXPECT_EQ(held.Dropped(), 0u);
  EXPECT_TRUE(held.Empty());
  EXPECT_FALSE(held.Take(bytes, 4));
}

}  // namespace
}  // namespace ruva::link
