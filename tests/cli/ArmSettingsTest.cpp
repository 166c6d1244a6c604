// The capture settings that ruva-cli takes: the texts of the lists as a shell
// user types them, and the state the source mode's rules make of them.

#include <gtest/gtest.h>

#include "cli/ArmSettings.h"

namespace ruva::cli {
namespace {

using ruva::analyzer::TAnalyzerState;

struct TPreTriggerCase {
  const char* text;
  std::optional<std::uint8_t> position;
};

class PreTriggerText : public ::testing::TestWithParam<TPreTriggerCase> {};

TEST_P(PreTriggerText, NamesAListPositionOrNone) {
  EXPECT_EQ(PreTriggerIndexOfText(GetParam().text), GetParam().position) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreTriggerText,
    ::testing::Values(TPreTriggerCase{"50", 4}, TPreTriggerCase{"50%", 4},
                      TPreTriggerCase{"50 %", 4}, TPreTriggerCase{"50,0 %", 4},
                      TPreTriggerCase{"50.0%", 4}, TPreTriggerCase{" 0,0 %", 0},
                      TPreTriggerCase{"0", 0}, TPreTriggerCase{"12,5", 1},
                      TPreTriggerCase{"12.5 %", 1}, TPreTriggerCase{"87,5 %", 7},
                      TPreTriggerCase{"100", std::nullopt}, TPreTriggerCase{"99,0 %", std::nullopt},
                      TPreTriggerCase{"13", std::nullopt}, TPreTriggerCase{"-12,5", std::nullopt},
                      TPreTriggerCase{"%", std::nullopt}, TPreTriggerCase{"", std::nullopt},
                      TPreTriggerCase{"50 %%", std::nullopt}, TPreTriggerCase{"5e1", std::nullopt},
                      TPreTriggerCase{"half", std::nullopt}));

const TAnalyzerState& StateOf(const std::variant<TAnalyzerState, std::string>& v) {
  if (const auto* message = std::get_if<std::string>(&v)) ADD_FAILURE() << *message;
  static const TAnalyzerState none;
  const auto* s = std::get_if<TAnalyzerState>(&v);
  return s ? *s : none;
}

// STATE samples on the external clock: counted in samples as in the window,
// whatever clock was asked for, with the trigger at sample 0.
TEST(ArmState, StateCountsSamplesAndPutsTheTriggerFirst) {
  const auto v = ArmState({{}, "2 ms", "50", 5, {}});
  const TAnalyzerState& s = StateOf(v);
  EXPECT_EQ(s.SourceMode, 5);
  EXPECT_EQ(s.ClockRange, 0);
  EXPECT_EQ(s.SampleTime, 1);
  EXPECT_EQ(s.TimeUnit.Str(), "Sp");
  EXPECT_EQ(s.PreTriggerCode, 8);
  EXPECT_EQ(s.PreTriggerOffset, 0);
}

TEST(ArmState, SettingsThatContradictTheModeAreRefused) {
  EXPECT_TRUE(std::holds_alternative<std::string>(ArmState({{}, "EXT.", {}, 3, {}})));
  EXPECT_TRUE(std::holds_alternative<std::string>(ArmState({{}, "1 ms", {}, 2, {}})));
  EXPECT_TRUE(std::holds_alternative<std::string>(ArmState({{}, {}, {}, 6, {}})));
  EXPECT_TRUE(std::holds_alternative<std::string>(ArmState({{}, {}, "99", {}, {}})));
  // The EXT. clock alone is the external clock on the rising edge.
  EXPECT_EQ(StateOf(ArmState({{}, "ext", {}, {}, {}})).SourceMode, 1);
}

}  // namespace
}  // namespace ruva::cli
