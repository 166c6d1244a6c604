#include "cli/ArmSettings.h"

#include <cctype>

#include "analyzer/acquisition/SettingsTables.h"

namespace ruva::cli {

using ruva::analyzer::kClockTable;
using ruva::analyzer::kPreTriggerTexts;
using ruva::analyzer::TAnalyzerState;

namespace {

std::string Squeezed(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

bool ExtClockMode(int mode) { return mode == 1 || mode == 2 || mode == 5; }

}  // namespace

std::optional<std::uint8_t> ClockIndexOfText(std::string_view text) {
  const std::string want = Squeezed(text);
  for (std::size_t i = 0; i < kClockTable.size(); ++i)
    if (Squeezed(kClockTable[i].text) == want) return static_cast<std::uint8_t>(i);
  if (want == "ext") return ruva::analyzer::kExtClockIndex;
  return std::nullopt;
}

std::optional<std::uint8_t> PreTriggerIndexOfText(std::string_view text) {
  std::string want = Squeezed(text);
  for (char& c : want)
    if (c == '.') c = ',';
  if (!want.empty() && want.back() != '%') want += '%';
  for (std::size_t i = 0; i < kPreTriggerTexts.size(); ++i)
    if (Squeezed(kPreTriggerTexts[i]) == want) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

std::optional<std::uint8_t> TestPatternOfName(std::string_view name) {
  const std::string word = Squeezed(name);  // any case
  if (word == "counter") return ruva::link::kModeBinaryCounter;
  if (word == "aa55") return ruva::link::kModeAA55Pattern;
  if (word == "walking-zero") return ruva::link::kModeWalkingZero;
  return std::nullopt;
}

std::variant<TAnalyzerState, std::string> ArmState(const TArmRequest& r) {
  TAnalyzerState s;
  // Start-up: all don't care, 10 us, 12,5 %, internal clock.
  std::string word(ruva::analyzer::kAllDontCare);
  std::uint8_t clock = ruva::analyzer::kDefaultInternalClockIndex;
  std::uint8_t pre = 1;
  int mode = 0;
  if (r.trigger) {
    word.clear();
    for (char c : *r.trigger) {
      const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (u != '0' && u != '1' && u != 'X' && u != 'H' && u != 'L')
        return "trigger word \"" + *r.trigger + "\": use 0, 1 or X per channel, CH 7 first";
      word.push_back(u);
    }
    if (word.size() > 8) return "trigger word \"" + *r.trigger + "\" is longer than 8 channels";
  }
  if (r.clock) {
    const auto index = ClockIndexOfText(*r.clock);
    if (!index) return "unknown sample clock \"" + *r.clock + "\" (EXT., 2 us, 5 us ... 16 ms)";
    clock = *index;
    if (clock == ruva::analyzer::kExtClockIndex) mode = 1;  // the list switches to the ext. clock
  }
  if (r.preTrigger) {
    const auto index = PreTriggerIndexOfText(*r.preTrigger);
    if (!index) return "unknown pre-trigger \"" + *r.preTrigger + "\" (0,0 % ... 87,5 %)";
    pre = *index;
  }
  if (r.mode) {
    if (*r.mode < 0 || *r.mode > ruva::link::kModeLastSource)
      return "mode " + std::to_string(*r.mode) + " is outside 0..5";
    const bool extClock = r.clock && clock == ruva::analyzer::kExtClockIndex;
    if (extClock && !ExtClockMode(*r.mode)) return "the EXT. clock needs mode 1, 2 or 5";
    if (r.clock && !extClock && (*r.mode == 1 || *r.mode == 2))
      return "modes 1 and 2 sample on the external clock; leave out --clock";
    mode = *r.mode;
  }
  if (ExtClockMode(mode)) clock = ruva::analyzer::kExtClockIndex;
  if (mode == 5) pre = 0;
  const auto enc = ruva::analyzer::EncodeTriggerWord(word);
  s.TriggerValue = enc.value;
  s.TriggerMask = enc.mask;
  ruva::analyzer::ApplyClockRow(s, clock);
  if (mode == 5) s.TimeUnit = "";
  ruva::analyzer::ApplyPreTriggerPosition(s, pre);
  s.SourceMode = static_cast<std::uint8_t>(mode);
  s.Cursor1 = 0;
  s.Cursor2 = ruva::analyzer::kSampleCount - 1;
  s.ViewFirst = 0;
  s.ViewLast = ruva::analyzer::kSampleCount - 1;
  return s;
}

ruva::link::TArmFields ArmFieldsOf(const TAnalyzerState& s, std::uint8_t mode) {
  return {.triggerValue = s.TriggerValue,
          .triggerMask = s.TriggerMask,
          .clockDivider = s.ClockDivider,
          .clockRange = s.ClockRange,
          .preTriggerCode = s.PreTriggerCode,
          .mode = mode};
}

}  // namespace ruva::cli
