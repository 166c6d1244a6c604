#pragma once
// The generator's use of the link: opening it, the reset pulse, the start
// command and the stop byte with the waits for the instrument's "D", and the
// burst switch. Every wait lets window events run (blocking, no CPU), so every
// handler can run nested inside one.
//
// LED1 and Label3:
//   design, after start-up      yellow, unlit  "NoConnect"
//   reset pulse                 yellow, lit    unchanged
//   output running              red            "Running"
//   stop byte sent, waiting     yellow         "BREAK"
//   instrument answered "D"     green          "Idle"
//   no "D" after start or stop  yellow         "NoConnect"

namespace ruva::pulsegen {

class TForm1;

// Port from RUVA.CFG (read only; COM1 without it), opened; a port that does
// not open is reported with "Interface not available!" / "COM-Port Error".
// A network port connects without blocking the window (LED lit yellow, BREAK
// enabled); BREAK or closing the window gives it up without a box.
void OpenLink(TForm1& f);

// DTR low for at least 6 ticks, then DTR and RTS high; LED yellow, lit during
// the pulse. Only the LED colour when the port is closed.
void ResetGenerator(TForm1& f);

// Sends the start command and waits, with no limit, for the first chunk from
// the instrument, or until Running is cleared (a key on the window, closing,
// the device going away). Nothing with the port closed or SettingsInvalid.
// A running output is stopped first.
void StartOutput(TForm1& f);

// Sends the stop byte and waits up to 5 ticks for an answer; without "D" the
// reset pulse follows. Nothing with the port closed; a connect under way is
// given up.
void StopOutput(TForm1& f);

// The burst switch: stops a running output, then shows or hides EditTN.
void ApplyBurstSwitch(TForm1& f);

}  // namespace ruva::pulsegen
