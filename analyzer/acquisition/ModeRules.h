#pragma once
// What a source mode does to the other capture settings, written once: the
// window's ApplySourceMode, loading a capture file and ruva-cli's capture all
// go through here. Qt-free.
//
// The settings as the controls show them (TShownSettings) and the state fields
// that they stand for move together:
//   trigger field  modes 3, 4 show "  EXT.  " and keep the encoding of the
//                  word before it; modes 0..2 turn a shown "  EXT.  " back
//                  into "XXXXXXXX" (all don't care); STATE keeps the text.
//   clock list     modes 1, 2, 5 select " EXT. "; modes 0, 3, 4 never keep
//                  " EXT. " and select " 10 us" instead. The selected row is
//                  applied: with " EXT. " a sample is counted ("Sp").
//   pre-trigger    STATE selects " 0,0 %": the trigger at sample 0.
// Leaving STATE for TIMING selects "12,5 %" and makes the encoding all don't
// care without touching the field's text. Test patterns (7..9) and bytes
// without a name change nothing but the mode.

#include <cstdint>
#include <string>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/acquisition/SourceMode.h"

namespace ruva::analyzer {

// The trigger field's text and the positions selected in the sample clock and
// pre-trigger lists (255 = no selection).
struct TShownSettings {
  std::string TriggerText;
  std::uint8_t ClockIndex = 0;
  std::uint8_t PreTriggerIndex = 0;
  bool operator==(const TShownSettings&) const = default;
};

inline constexpr std::uint8_t kTimingPreTriggerIndex = 1;  // "12,5 %"
inline constexpr std::uint8_t kStatePreTriggerIndex = 0;   // " 0,0 %"

// The controls after start-up, in mode 0: "XXXXXXXX", " 10 us", "12,5 %".
TShownSettings StartupSettings();

// The controls after `mode` is chosen while they show `shown`.
TShownSettings SettingsUnderMode(TSourceMode mode, TShownSettings shown);

// Sets SourceMode, moves `shown` to SettingsUnderMode and brings the state
// along: the encoding follows a text that the mode replaced (never "  EXT.  ",
// which keeps the encoding), the clock fields follow the selected clock row
// (none for a position above 13), the pre-trigger fields follow a pre-trigger
// position that the mode changed.
void ApplyModeRules(TSourceMode mode, TShownSettings& shown, TAnalyzerState& s);

// The state fields of shown settings as they are: the encoding of the text,
// the clock row, the pre-trigger position.
void ApplyShownSettings(const TShownSettings& shown, TAnalyzerState& s);

// The change from STATE to TIMING: pre-trigger "12,5 %", encoding all don't care.
void ApplyTimingDisplayRules(TShownSettings& shown, TAnalyzerState& s);

// The mode after a position is chosen in the clock list: " EXT. " means mode 1
// unless the mode is 1 or 2 already; an internal clock in mode 1 or 2 means 0.
TSourceMode ModeAfterClockChoice(TSourceMode mode, std::uint8_t position);
// A click into the trigger field leaves an external trigger or STATE for mode 0.
TSourceMode ModeAfterTriggerFieldClick(TSourceMode mode);

}  // namespace ruva::analyzer
