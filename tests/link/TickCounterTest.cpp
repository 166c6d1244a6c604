#include <gtest/gtest.h>

#include <map>

#include "link/TickCounter.h"

namespace ruva::link {
namespace {

// An event source where every wait for events brings one tick, and actions
// scheduled for a tick run as events of that tick (nested waits among them).
class TFakeTicks : public IEventPump {
 public:
  TTickCounter counter{*this,
                       [this](bool on) {
                         timerOn = on;
                         ++switches;
                       },
                       [this] { field = 0; }};
  std::map<std::uint64_t, std::function<void()>> at;
  bool timerOn = false;
  int switches = 0;
  int field = 0;  // the program's TimerTicks
  bool quitting = false;
  int processed = 0;

  void ProcessPending() override { ++processed; }
  void WaitForEvents() override {
    ++processed;
    counter.Tick();
    ++field;
    if (auto it = at.find(counter.Now()); it != at.end()) {
      auto action = std::move(it->second);
      at.erase(it);
      action();
    }
  }
  bool Quitting() const override { return quitting; }
};

struct TNestCase {
  const char* name;
  int outerLimit;
  int nestedAt;  // tick at which the nested wait starts (0: none)
  int nestedLimit;
  int outerDoneAt;  // tick at which the outer condition comes true (0: never)
  int innerEnd;     // expected tick at which the nested wait returns
  int outerEnd;     // expected tick at which the outer wait returns
};

class TimedWaitNesting : public ::testing::TestWithParam<TNestCase> {};

TEST_P(TimedWaitNesting, EachWaitEndsAtItsOwnLimit) {
  const TNestCase& c = GetParam();
  TFakeTicks t;
  std::uint64_t innerEnd = 0;
  if (c.nestedAt)
    t.at[c.nestedAt] = [&] {
      t.counter.TimedWait(c.nestedLimit, [] { return false; });
      innerEnd = t.counter.Now();
      EXPECT_TRUE(t.timerOn) << "the outer wait still needs the timer";
    };
  const bool done = t.counter.TimedWait(c.outerLimit, [&] {
    return c.outerDoneAt && t.counter.Now() >= std::uint64_t(c.outerDoneAt);
  });
  EXPECT_EQ(t.counter.Now(), std::uint64_t(c.outerEnd));
  EXPECT_EQ(innerEnd, std::uint64_t(c.innerEnd));
  EXPECT_EQ(done, c.outerDoneAt != 0 && c.outerDoneAt <= c.outerEnd);
  EXPECT_FALSE(t.timerOn);
  EXPECT_EQ(t.switches, 2) << "enabled once, disabled once";
  EXPECT_EQ(t.counter.ActiveWaits(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, TimedWaitNesting,
    ::testing::Values(TNestCase{"plain_reset", 6, 0, 0, 0, 0, 6},
                      TNestCase{"condition_first", 12, 0, 0, 4, 0, 4},
                      // A reset chosen from the menu during the 12-tick BREAK wait.
                      TNestCase{"reset_inside_break_wait", 12, 3, 6, 0, 9, 12},
                      TNestCase{"reset_outlasting_break_wait", 12, 10, 6, 0, 16, 16},
                      TNestCase{"answer_during_nested_reset", 12, 2, 6, 5, 8, 8},
                      // A reset inside a reset.
                      TNestCase{"reset_inside_reset", 6, 2, 6, 0, 8, 8},
                      TNestCase{"reset_at_end_of_reset", 6, 5, 6, 0, 11, 11}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimedWait, ProgramFieldRestartsAtEveryWait) {
  TFakeTicks t;
  int fieldSeenByOuter = -1;
  t.at[4] = [&] { t.counter.TimedWait(6, [] { return false; }); };
  t.counter.TimedWait(12, [&] {
    fieldSeenByOuter = t.field;
    return false;
  });
  // The nested wait restarted the count; the outer one still ended on time.
  EXPECT_EQ(t.counter.Now(), 12u);
  EXPECT_EQ(fieldSeenByOuter, 8);  // counted from the nested wait's start at tick 4
}

TEST(TimedWait, QuittingEndsEveryWaitAtOnce) {
  TFakeTicks t;
  int innerReturned = 0;
  t.at[2] = [&] {
    t.at[3] = [&] { t.quitting = true; };
    t.counter.TimedWait(1000, [] { return false; });
    ++innerReturned;
  };
  t.counter.TimedWait(1000, [] { return false; });
  EXPECT_EQ(innerReturned, 1);
  EXPECT_EQ(t.counter.Now(), 3u);
  EXPECT_FALSE(t.timerOn);
}

TEST(TimedWait, AtLeastOnceRunsEventsBeforeTheFirstTest) {
  TFakeTicks t;
  t.counter.TimedWait(
      5, [] { return true; }, /*atLeastOnce=*/true);
  EXPECT_EQ(t.processed, 1);
  t.processed = 0;
  t.counter.TimedWait(5, [] { return true; });
  EXPECT_EQ(t.processed, 0);
}

TEST(UntimedWait, RunsUntilConditionOrQuit) {
  TFakeTicks t;
  EXPECT_TRUE(t.counter.Wait([&] { return t.counter.Now() >= 7; }));
  EXPECT_EQ(t.counter.Now(), 7u);
  t.at[9] = [&] { t.quitting = true; };
  EXPECT_FALSE(t.counter.Wait([] { return false; }));
}

}  // namespace
}  // namespace ruva::link
