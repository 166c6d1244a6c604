#pragma once
// The analyzer's wiring of the instrument link: the Interface menu, the
// reset with its LED, buttons and flags.

#include <cstdint>

namespace ruva::analyzer {

class TForm1;

inline constexpr std::uint8_t kDesignPort = 1;  // COM-2 until a port is chosen

// Closes the port; for n = 0..3 checks the menu item n and takes the number
// (above 3: check marks and number stay); opens the port (ConnectLink) and
// resets the instrument if it opened. Shows nothing when it does not open.
void SelectPort(TForm1& f, std::uint8_t n);

// Opens the link without blocking the window: while a network port connects
// and negotiates, the LED is lit yellow and its hint says "connecting", the
// window answers, and BREAK gives the connect up. Returns once the port is
// open, has failed or was given up; a serial port opens at once.
void ConnectLink(TForm1& f);

// The reset: LED bright yellow, START and BREAK disabled, AUTO-REPT off, the
// reset pulse if the port is open (flush, DTR off for 6 ticks, DTR and RTS
// on), then LED dim green and START enabled.
void ResetInstrument(TForm1& f);

}  // namespace ruva::analyzer
