#pragma once
// The capture settings of `ruva-cli capture`, turned into the state fields
// that the analyzer window's START sends and that its capture file stores.
//
// They are applied as a user would set them in the window after start-up:
// the trigger word typed, a clock chosen from the list, a pre-trigger
// position chosen, then the mode's button, under the window's own mode rules
// (analyzer/acquisition/ModeRules.h). So the external clock modes (1, 2) and
// STATE (5) sample on the external clock, STATE puts the trigger at sample 0,
// choosing the " EXT. " clock alone means mode 1, and the external-trigger
// modes (3, 4) send the typed word's encoding while the field would show
// "  EXT.  ".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "analyzer/acquisition/AnalyzerState.h"
#include "link/WireContract.h"

namespace ruva::cli {

struct TArmRequest {
  std::optional<std::string> trigger;       // up to 8 of 0, 1, X, H, L (any case), CH 7 first
  std::optional<std::string> clock;         // a clock list text: "10 us", "1 ms", "EXT."
  std::optional<std::string> preTrigger;    // a pre-trigger list text: "50,0 %"
  std::optional<int> mode;                  // source mode 0..5
  std::optional<std::uint8_t> testPattern;  // 7, 8 or 9 instead of a capture of the inputs
};

// Position of the text in the clock list (blanks do not matter, "10us" is
// " 10 us"), or nullopt.
std::optional<std::uint8_t> ClockIndexOfText(std::string_view text);
// Position in the pre-trigger list from a share in per cent, with or without
// the sign, blanks or a decimal comma: "50", "50%", "50 %", "50,0 %" and
// "50.0" all name "50,0 %". A share that is no eighth is nullopt.
std::optional<std::uint8_t> PreTriggerIndexOfText(std::string_view text);
// "counter", "aa55", "walking-zero" as mode bytes 7, 8, 9.
std::optional<std::uint8_t> TestPatternOfName(std::string_view name);

// The state after start-up with the request applied, or a one-line message
// for a setting that the list does not hold or that contradicts the mode.
std::variant<ruva::analyzer::TAnalyzerState, std::string> ArmState(const TArmRequest& request);

// The arm command's fields as START sends them from the state; `mode` is the
// source mode or a test pattern's mode byte.
ruva::link::TArmFields ArmFieldsOf(const ruva::analyzer::TAnalyzerState& s, std::uint8_t mode);

}  // namespace ruva::cli
