#pragma once
// ruva-cli capture: arms the instrument with the bytes the analyzer window's
// START sends for the same settings, receives the status byte and the 2048
// samples, and writes a capture file that the window loads (cursors 0 and
// 2047, view 0..2047, the remark given).
//
//   ruva-cli capture --port COMn|DEVICE [--trigger WORD] [--clock TEXT]
//       [--pretrigger TEXT] [--mode N | --test-pattern counter|aa55|walking-zero]
//       [--remark TEXT] [--count N] [--timeout SECONDS] -o OUT.DAT
//
// COM1..COM4 name the devices of RUVA.PORTS in the current folder (else
// /dev/ttyS0..3). --count N arms again after every capture, as AUTO-REPT
// does, and writes OUT0001.DAT .. OUTnnnn.DAT. Progress goes to stderr when
// it is a terminal. Ctrl+C, SIGTERM and SIGHUP run the break procedure of
// the capture session (the break byte, up to 12 ticks for "D", else a reset;
// after a "D" whose samples stopped, a reset) and exit with 128 + the
// signal's number, writing nothing more. --timeout SECONDS does the same when
// a capture has not arrived in time, and exits 1.
//
// With a condition (--until REGEX [--report i2c|lcd]..., --until-change,
// --glitch CH:N, --dead-line CH) it arms again until a capture meets it,
// writes that one to OUT.DAT (--keep: the ones before as OUT0001.DAT ...),
// prints why on stdout and exits 0; --max N captures without a match exit 1.
//
// For scripts: -o - writes the capture file to stdout (refused on a
// terminal), -o DIR/ numbered files in a folder as the history's Save all...
// names them, --format json one line after each capture (CaptureJson.h), and
// --names the channel names in it.

#include <iosfwd>
#include <span>
#include <string>

namespace ruva::cli {

int RunCapture(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// The name of capture k (1-based) of `count`: OUT.DAT itself for a single
// capture, else the number in four digits before the extension.
std::string NumberedPath(const std::string& path, int k, int count);

}  // namespace ruva::cli
