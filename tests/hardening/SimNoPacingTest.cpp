// ruva-sim --no-pacing: a reply leaves whole as soon as it is due, the same
// bytes as on a paced line; the frame gap and the capture timing stay.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "sim/Instrument.h"
#include "sim/Options.h"
#include "sim/Scenes.h"

namespace ruva::sim {
namespace {

constexpr std::uint8_t kPatternArm[] = {0xFF, 0xFF, 1, 2, 8, 8, 8};  // AA-55 test pattern

std::vector<std::uint8_t> ReplyBy(bool paced, TNanos at) {
  TSimInstrument sim(MakeScene(ESceneKind::I2c));
  sim.SetLinePaced(paced);
  sim.Receive(kPatternArm, 0);
  return sim.TakeOutput(at);
}

TEST(SimNoPacing, TheWholeReplyLeavesWhenItsFrameEnds) {
  EXPECT_TRUE(ReplyBy(false, kFrameGapNs - 1).empty()) << "the frame gap still counts";
  const auto unpaced = ReplyBy(false, kFrameGapNs);
  ASSERT_EQ(unpaced.size(), 2049u);
  EXPECT_EQ(unpaced[0], 'D');
  EXPECT_TRUE(ReplyBy(true, kFrameGapNs).empty());
  EXPECT_EQ(ReplyBy(true, kFrameGapNs + LineTimeNs(2049)), unpaced);
}

TEST(SimNoPacing, TheOptionTakesNoValue) {
  std::vector<std::string_view> args{"--no-pacing"};
  const auto parsed = ParseOptions(args);
  ASSERT_TRUE(std::holds_alternative<TSimOptions>(parsed));
  EXPECT_FALSE(std::get<TSimOptions>(parsed).linePaced);
  std::vector<std::string_view> none;
  EXPECT_TRUE(std::get<TSimOptions>(ParseOptions(none)).linePaced);
  std::vector<std::string_view> withValue{"--no-pacing=1"};
  EXPECT_TRUE(std::holds_alternative<std::string>(ParseOptions(withValue)));
}

}  // namespace
}  // namespace ruva::sim
