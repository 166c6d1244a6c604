/*
 * Turns the texts of a capture request into the state that arms the instrument. The lookups
 * compare without blanks or case and give a list index or a mode byte, or nothing for an unknown
 * text. ArmState takes trigger, clock, pre-trigger and mode in that order and returns a message at
 * the first refusal; what it has gathered as shown settings then goes through the window's rules
 * into a state. ArmFieldsOf picks the wire fields out of such a state.
 */
#include "cli/ArmSettings.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "analyzer/acquisition/ModeRules.h"
#include "analyzer/acquisition/SettingsTables.h"

namespace ruva::cli {

using ruva::analyzer::kClockTable;
using ruva::analyzer::kPreTriggerTexts;
using ruva::analyzer::SourceModeOf;
using ruva::analyzer::TAnalyzerState;
using ruva::analyzer::TShownSettings;
using ruva::analyzer::TSourceMode;

namespace {

// Only the space character is dropped; a tab stays in. The cast matters because std::tolower is
// undefined for negative values, which a plain char can hold.
std::string Squeezed(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

}  // namespace

std::optional<std::uint8_t> ClockIndexOfText(std::string_view text) {
  const std::string want = Squeezed(text);
  // Both sides are squeezed, so "10us" finds " 10 us"; the first equal entry wins.
  for (std::size_t i = 0; i < kClockTable.size(); ++i)
    if (Squeezed(kClockTable[i].text) == want) return static_cast<std::uint8_t>(i);
  // The list's text keeps its full stop when squeezed ("ext."), so the bare word needs its own
  // test.
  if (want == "ext") return ruva::analyzer::kExtClockIndex;
  return std::nullopt;
}

std::optional<std::uint8_t> PreTriggerIndexOfText(std::string_view text) {
  // A share of the buffer in per cent: "50", "50%", "50 %", "50,0 %", "12.5".
  std::string want = Squeezed(text);
  // Takes off one sign only: "50%%" keeps the other and is refused at stop != end.
  if (!want.empty() && want.back() == '%') want.pop_back();
  for (char& c : want)
    if (c == ',') c = '.';
  double percent = 0;
  const char* end = want.data() + want.size();
  // from_chars ignores the locale, hence the comma made a point above. The fixed format reads no
  // exponent, so "1e1" stops at the "e" and is refused.
  const auto [stop, ec] = std::from_chars(want.data(), end, percent, std::chars_format::fixed);
  if (want.empty() || ec != std::errc() || stop != end) return std::nullopt;
  constexpr double kStep = 100.0 / ruva::analyzer::kPreTriggerTexts.size();  // 12,5 %
  // "37,5" gives 37.5 / 12.5 = 3, index 3. "30" gives 2.4, rounded to 2, and 2 * 12.5 = 25 is not
  // 30, so it is refused; "100" gives 8, one past the last index.
  const double position = std::round(percent / kStep);
  if (std::fabs(position * kStep - percent) > 1e-9 || position < 0 ||
      position >= static_cast<double>(kPreTriggerTexts.size()))
    return std::nullopt;
  return static_cast<std::uint8_t>(position);
}

std::optional<std::uint8_t> TestPatternOfName(std::string_view name) {
  const std::string word = Squeezed(name);  // any case
  if (word == "counter") return ruva::link::kModeBinaryCounter;
  if (word == "aa55") return ruva::link::kModeAA55Pattern;
  if (word == "walking-zero") return ruva::link::kModeWalkingZero;
  return std::nullopt;
}

std::variant<TAnalyzerState, std::string> ArmState(const TArmRequest& r) {
  // As the window after start-up: the word typed, a clock and a pre-trigger
  // chosen from the lists, then the mode's button.
  TShownSettings shown = ruva::analyzer::StartupSettings();
  TSourceMode mode = TSourceMode::InternalClock;
  if (r.trigger) {
    std::string word;
    for (char c : *r.trigger) {
      const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (u != '0' && u != '1' && u != 'X' && u != 'H' && u != 'L')
        return "trigger word \"" + *r.trigger + "\": use 0, 1 or X per channel, CH 7 first";
      word.push_back(u);
    }
    if (word.size() > 8) return "trigger word \"" + *r.trigger + "\" is longer than 8 channels";
    shown.TriggerText = word;
  }
  if (r.clock) {
    const auto index = ClockIndexOfText(*r.clock);
    if (!index) return "unknown sample clock \"" + *r.clock + "\" (EXT., 2 us, 5 us ... 16 ms)";
    shown.ClockIndex = *index;
    // Holds only while the request names no mode; an explicit one replaces it below.
    mode = ruva::analyzer::ModeAfterClockChoice(mode, *index);
  }
  if (r.preTrigger) {
    const auto index = PreTriggerIndexOfText(*r.preTrigger);
    if (!index) return "unknown pre-trigger \"" + *r.preTrigger + "\" (0 %, 12,5 % ... 87,5 %)";
    shown.PreTriggerIndex = *index;
  }
  if (r.mode) {
    if (*r.mode < 0 || !IsCaptureMode(SourceModeOf(static_cast<std::uint8_t>(*r.mode))))
      return "mode " + std::to_string(*r.mode) + " is outside 0..5";
    const TSourceMode chosen = SourceModeOf(static_cast<std::uint8_t>(*r.mode));
    // Needs a clock named in the request: the start-up clock is no choice of the user, so a mode
    // given alone cannot contradict it.
    const bool extClock = r.clock && shown.ClockIndex == ruva::analyzer::kExtClockIndex;
    if (extClock && !SamplesOnExternalClock(chosen)) return "the EXT. clock needs mode 1, 2 or 5";
    if (r.clock && !extClock && IsExternalClock(chosen))
      return "modes 1 and 2 sample on the external clock; leave out --clock";
    mode = chosen;
  }
  TAnalyzerState s;
  // The settings go in first because the mode rules then override some of them, such as the
  // trigger position in STATE.
  ApplyShownSettings(shown, s);
  ApplyModeRules(mode, shown, s);
  s.Cursor1 = 0;
  s.Cursor2 = ruva::analyzer::kSampleCount - 1;
  s.ViewFirst = 0;
  s.ViewLast = ruva::analyzer::kSampleCount - 1;
  return s;
}

// The mode is a parameter of its own because a test pattern's mode byte is not the state's source
// mode.
ruva::link::TArmFields ArmFieldsOf(const TAnalyzerState& s, std::uint8_t mode) {
  return {.triggerValue = s.TriggerValue,
          .triggerMask = s.TriggerMask,
          .clockDivider = s.ClockDivider,
          .clockRange = s.ClockRange,
          .preTriggerCode = s.PreTriggerCode,
          .mode = mode};
}

}  // namespace ruva::cli
