#pragma once
// ruva-cli capture: arms the instrument with the bytes the analyzer window's
// START sends for the same settings, receives the status byte and the 2048
// samples, and writes a capture file that the window loads (cursors 0 and
// 2047, view 0..2047, the remark given).
//
//   ruva-cli capture --port COMn|DEVICE [--trigger WORD] [--clock TEXT]
//       [--pretrigger TEXT] [--mode N | --test-pattern counter|aa55|walking-zero]
//       [--remark TEXT] [--count N] -o OUT.DAT
//
// COM1..COM4 name the devices of RUVA.PORTS in the current folder (else
// /dev/ttyS0..3). --count N arms again after every capture, as AUTO-REPT
// does, and writes OUT0001.DAT .. OUTnnnn.DAT. Progress goes to stderr when
// it is a terminal. Ctrl+C sends the break byte, waits up to 12 ticks for
// "D" and exits with status 130, writing nothing more.

#include <iosfwd>
#include <span>
#include <string>

namespace ruva::cli {

int RunCapture(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// The name of capture k (1-based) of `count`: OUT.DAT itself for a single
// capture, else the number in four digits before the extension.
std::string NumberedPath(const std::string& path, int k, int count);

}  // namespace ruva::cli
