#pragma once
// What the seven-segment display shows: the quantity of the focused field, or
// when none of the six fields has the focus, the one its mode caption names.
// The display shows the stored quantities; it never recomputes them.
//
//   mode  field    mode caption  units caption            value               decimals
//   1     EditTI   "Ti"          PanelTIunits             Ti (/1000 in ms)    3
//   2     EditTP   "Tp"          PanelTPunits             Tp (/1000 in ms)    3
//   3     EditPW   "Pw"          "%"                      Pw                  3
//   4     EditPER  "Per."        LabelPERunits            Per (/1000 in ms)   3
//   5     EditFRQ  "Freq."       LabelFRQunits            Frq (/1000 in kHz)  3
//   6     EditTN   "Count"       ""                       BurstCount          0

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pulsegen/PulseGenState.h"
#include "pulsegen/PulseView.h"

namespace ruva::pulsegen {

// The six fields that choose the display; None = another control or nothing
// has the focus.
enum class EDisplayFocus { None, TI, TP, PW, PER, FRQ, TN };

// The mode for the focused field; without one, the mode the caption names
// ("Ti" .. "Count"), or current for any other caption.
std::uint8_t ChooseDisplayMode(EDisplayFocus focus, std::string_view modeCaption,
                               std::uint8_t current);

struct TDisplayShown {
  std::string modeCaption;
  std::string unitsCaption;
  TReal value = 0;
  int fractionDigits = 3;
};

// What mode 1..6 shows; nothing for mode 0 (or any other).
std::optional<TDisplayShown> DisplayShown(std::uint8_t mode, const TPulseGenState& s,
                                          const IPulseView& v);

}  // namespace ruva::pulsegen
