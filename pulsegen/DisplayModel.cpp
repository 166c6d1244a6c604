/*
 * Turns the focus or a mode caption into a mode number, and a mode number into the texts and value
 * to show. One caption table serves both directions, so a caption from DisplayShown leads
 * ChooseDisplayMode back to the same mode.
 */
#include "pulsegen/DisplayModel.h"

#include <array>

namespace ruva::pulsegen {

namespace {
constexpr std::array<std::string_view, 7> kModeCaptions{"",     "Ti",    "Tp",   "Pw",
                                                        "Per.", "Freq.", "Count"};
}  // namespace

std::uint8_t ChooseDisplayMode(EDisplayFocus focus, std::string_view modeCaption,
                               std::uint8_t current) {
  // The enumerators stand in mode order, so the cast gives the mode: PER is 4.
  if (focus != EDisplayFocus::None) return static_cast<std::uint8_t>(focus);
  // Starts at 1 so that an empty caption keeps current instead of choosing mode 0.
  for (std::size_t m = 1; m < kModeCaptions.size(); ++m)
    if (modeCaption == kModeCaptions[m]) return static_cast<std::uint8_t>(m);
  return current;
}

std::optional<TDisplayShown> DisplayShown(std::uint8_t mode, const TPulseGenState& s,
                                          const IPulseView& v) {
  if (mode < 1 || mode > 6) return std::nullopt;
  TDisplayShown d;
  d.modeCaption = std::string(kModeCaptions[mode]);
  // A quantity in its field's unit: the stored value, or a thousandth of it.
  auto inUnit = [&](ECaption c, TReal value, const char* thousandUnit) {
    // The caption alone picks the scale: Ti = 2500 gives 2.5 under "ms" and 2500 under any other
    // caption.
    d.unitsCaption = v.Caption(c);
    d.value = d.unitsCaption == thousandUnit ? value / 1000 : value;
  };
  switch (mode) {
    case 1:
      inUnit(ECaption::PanelTIunits, s.Ti, "ms");
      break;
    case 2:
      inUnit(ECaption::PanelTPunits, s.Tp, "ms");
      break;
    case 3:
      d.unitsCaption.assign(1, '%');  // (a literal here trips a false -Wrestrict of GCC 12)
      d.value = s.Pw;
      break;
    case 4:
      inUnit(ECaption::LabelPERunits, s.Per, "ms");
      break;
    case 5:
      inUnit(ECaption::LabelFRQunits, s.Frq, "kHz");
      break;
    default:
      d.value = s.BurstCount;
      d.fractionDigits = 0;
      break;
  }
  return d;
}

}  // namespace ruva::pulsegen
