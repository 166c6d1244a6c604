#pragma once
// The capture settings on the window: trigger word, sample clock, pre-trigger
// position and the source mode, kept consistent with one another. Positions
// and modes are 8 bits; 255 is "no selection".

#include <cstdint>
#include <string>

#include "analyzer/acquisition/SourceMode.h"

namespace ruva::analyzer {

class TForm1;

// Sets TriggerValue and TriggerMask from the text; the field is not changed.
void ParseTriggerWord(TForm1& f, const std::string& text);
// Position 0..13 sets the clock fields; any position is selected in the list
// (above 13: no selection, no field changed).
void ApplyClockIndex(TForm1& f, std::uint8_t position);
// Position 0..7 sets PreTriggerCode and PreTriggerOffset; above 7 only the
// code changes ((8 - position) mod 256).
void ApplyPreTriggerIndex(TForm1& f, std::uint8_t position);
// Sets SourceMode and brings controls and settings into line with it: the
// trigger field, the lists and the settings they stand for as ModeRules.h
// says, then the edge buttons, the channel labels and the display. Runs
// nested inside itself through the radio buttons' handlers. Takes any byte (a
// foreign capture file's too).
void ApplySourceMode(TForm1& f, std::uint8_t mode);
inline void ApplySourceMode(TForm1& f, TSourceMode mode) { ApplySourceMode(f, ModeByte(mode)); }
// What choosing TIMING does.
void SelectTimingDisplay(TForm1& f);

}  // namespace ruva::analyzer
