#pragma once
// The analyzer's start-up (first activation) and EXIT sequences.

#include <cstdint>

namespace ruva::analyzer {

class TForm1;

// The host's version as major + minor / 100 (3 and 10 give 3.1).
constexpr double HostVersionFrom(std::uint8_t major, std::uint8_t minor) {
  return major + minor / 100.0;
}
// Below this the trigger field gets a 10-point font instead of 15 pixels.
inline constexpr double kModernHostVersion = 3.95;

// The version of the desktop we run on; hosts other than Windows count as
// modern.
double PlatformHostVersion();

void RunStartup(TForm1& f);
// Closes the port, ends the capture wait, AUTO-REPT off, stores the port
// number in RUVA.CFG (result ignored) and closes the window.
void RunExit(TForm1& f);

}  // namespace ruva::analyzer
