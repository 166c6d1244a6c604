#pragma once
// Capture control: the window's controls and waits around the capture session
// (analyzer/acquisition/CaptureSession.h), which both the window and ruva-cli
// take their captures through. START arms the instrument with the seven setting bytes and
// waits for its reply (status byte, then 2048 samples, see link/WireContract.h);
// BREAK stops an armed capture; AUTO-REPT arms again after every capture; the
// test-pattern items ask for one of the instrument's fixed patterns.
//
// Every wait blocks on window events, so the whole window stays usable during a
// capture and an armed capture costs no CPU. Handlers that nest inside a wait:
// BREAK (a timed wait of 12 ticks inside the capture wait), a test-pattern item
// (a nested arm whose end ends the outer wait too), the Interface menu (its
// reset clears Acquiring), EXIT and closing the window (every wait returns and
// nothing more is sent). A device that goes away ends the capture wait; what
// had arrived is kept and, after a "D", drawn.

#include <cstdint>

namespace ruva::analyzer {

class TForm1;

// Normalises the trigger field, disables START, then arms and waits, again
// while AutoRepeat is 1; enables START at the end. A port that does not open
// shows "Please select another interface!" (a network port adds why) and
// switches AUTO-REPT off. A network port connects without blocking the
// window (the LED lit yellow, its hint "connecting"); BREAK gives that up
// without a box. A network port lost during the wait says so in a
// box ("The connection to HOST:PORT was lost.") and switches AUTO-REPT off;
// the next START connects again.
void ArmCapture(TForm1& f);

// The wait after one arm command: LED red and BREAK enabled until "D" (then
// yellow, BREAK off); ends when the 2048th sample is in or Acquiring is
// cleared. After a "D" the view is set to the whole buffer (unless LOCK) and
// drawn. LED green at the end, or red with BREAK off when a network
// instrument went away during the wait.
void WaitForCapture(TForm1& f);

// BREAK: AUTO-REPT off, the break byte, then up to 12 ticks for "D"; without
// it Acquiring is cleared and the instrument reset. While the port connects,
// it gives the connect up instead.
void BreakCapture(TForm1& f);

// The session's hooks: a pass of the capture wait (after a "D": BREAK off, LED
// yellow) and the break byte gone out (LED yellow, BREAK off).
void CaptureWaitPass(TForm1& f);
void BreakSent(TForm1& f);

// A test pattern (mode 7, 8 or 9) captured like any reply; SourceMode is 0
// afterwards whatever it was.
void CaptureTestPattern(TForm1& f, std::uint8_t mode);

}  // namespace ruva::analyzer
