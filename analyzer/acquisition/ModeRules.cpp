/*
 * Keeps the shown controls, the mode byte and the capture fields of the state in step when a
 * setting changes. SettingsUnderMode works out the new controls without touching the state, and
 * ApplyModeRules compares them with the old ones to decide which fields to rewrite. The two
 * ModeAfter functions only return a mode; nothing changes until it is applied.
 */
#include "analyzer/acquisition/ModeRules.h"

#include "analyzer/acquisition/SettingsTables.h"

namespace ruva::analyzer {

namespace {

void ApplyTriggerText(TAnalyzerState& s, std::string_view text) {
  const TTriggerEncoding enc = EncodeTriggerWord(text);
  s.TriggerValue = enc.value;
  s.TriggerMask = enc.mask;
}

}  // namespace

TShownSettings StartupSettings() {
  return {std::string(kAllDontCare), kDefaultInternalClockIndex, kTimingPreTriggerIndex};
}

TShownSettings SettingsUnderMode(TSourceMode mode, TShownSettings shown) {
  if (IsExternalTrigger(mode))
    shown.TriggerText = kExtTriggerText;
  else if ((mode == TSourceMode::InternalClock || IsExternalClock(mode)) &&
           shown.TriggerText == kExtTriggerText)
    shown.TriggerText = kAllDontCare;

  if (SamplesOnExternalClock(mode))
    shown.ClockIndex = kExtClockIndex;
  else if (IsTimingDisplay(mode) && shown.ClockIndex == kExtClockIndex)
    shown.ClockIndex = kDefaultInternalClockIndex;

  if (IsState(mode)) shown.PreTriggerIndex = kStatePreTriggerIndex;
  return shown;
}

void ApplyModeRules(TSourceMode mode, TShownSettings& shown, TAnalyzerState& s) {
  // The old settings are needed below, since shown is overwritten next.
  const TShownSettings before = shown;
  shown = SettingsUnderMode(mode, shown);
  s.SourceMode = ModeByte(mode);
  // Encoding "  EXT.  " would give value 0xFF and mask 0xFF, wiping the kept word.
  if (shown.TriggerText != before.TriggerText && shown.TriggerText != kExtTriggerText)
    ApplyTriggerText(s, shown.TriggerText);
  ApplyClockRow(s, shown.ClockIndex);
  if (shown.PreTriggerIndex != before.PreTriggerIndex)
    ApplyPreTriggerPosition(s, shown.PreTriggerIndex);
}

void ApplyShownSettings(const TShownSettings& shown, TAnalyzerState& s) {
  ApplyTriggerText(s, shown.TriggerText);
  ApplyClockRow(s, shown.ClockIndex);
  ApplyPreTriggerPosition(s, shown.PreTriggerIndex);
}

void ApplyTimingDisplayRules(TShownSettings& shown, TAnalyzerState& s) {
  shown.PreTriggerIndex = kTimingPreTriggerIndex;
  ApplyPreTriggerPosition(s, kTimingPreTriggerIndex);
  // TriggerText stays, so text and encoding may differ until ApplyShownSettings encodes it again.
  ApplyTriggerText(s, kAllDontCare);
}

TSourceMode ModeAfterClockChoice(TSourceMode mode, std::uint8_t position) {
  // STATE is not an external clock mode here: " EXT. " turns mode 5 into 1, an internal row leaves
  // it 5.
  if (position == kExtClockIndex && !IsExternalClock(mode)) return TSourceMode::ExtClockRising;
  if (position != kExtClockIndex && IsExternalClock(mode)) return TSourceMode::InternalClock;
  return mode;
}

TSourceMode ModeAfterTriggerFieldClick(TSourceMode mode) {
  return IsExternalTrigger(mode) || IsState(mode) ? TSourceMode::InternalClock : mode;
}

}  // namespace ruva::analyzer
