#pragma once
// ruva-cli pulse: the pulse generator's entries from the shell.
//
//   ruva-cli pulse [--lock ti|tp|pw|per] [--ti T] [--tp T] [--pw P] [--per T]
//                  [--frq F] [--burst N] [--port P --start [--wait]]
//   ruva-cli pulse --port P --stop
//
// The options are applied in the order given, each entry as its field's
// whole text confirmed with Enter. Times are in us or carry us, ms or s;
// a frequency is in Hz or carries kHz or MHz (units in any case); P is
// percent. An entry that the window would mark yellow (out of limits, or a
// time without a timer count) ends the command with the reason and sends
// nothing. The result: the five field texts with their units, the timer
// range, the counts, whether START is refused, and the start command in hex;
// with --port and --start the command is sent, and with --wait the command
// waits for the instrument's "D" at the end of a burst. --stop is BREAK: the
// stop byte, up to 5 ticks for "D", else the reset pulse.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ruva::cli {

int RunPulse(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// --stop on the device: 0 when the instrument answered "D".
int StopPulses(const std::string& device, std::ostream& out, std::ostream& err);

// A value with an optional unit as the text for a field that reads `fieldUnit`
// ("us", "ms", "Hz", "kHz"): the number as typed when the units agree, else
// with a decimal exponent added. nullopt for an unknown unit or a text that
// is not a number.
std::optional<std::string> FieldText(std::string_view value, bool isFrequency,
                                     std::string_view fieldUnit);

}  // namespace ruva::cli
