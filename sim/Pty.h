#pragma once
// The simulator's end of the serial line: a pseudo-terminal (POSIX only).

#include <string>
#include <variant>

namespace ruva::sim {

// Both ends stay open for the simulator's whole life: with its own slave
// descriptor open, the master never reports a hang-up while the programs
// close and reopen the device.
//
// The master is in packet mode: every read from it starts with a status byte,
// TIOCPKT_DATA (0) followed by the bytes the programs sent, or a status byte
// alone, such as TIOCPKT_FLUSHREAD / TIOCPKT_FLUSHWRITE when a program
// flushed its queues on the slave.
struct TPty {
  int masterFd = -1;  // non-blocking, close-on-exec, packet mode
  int slaveFd = -1;   // raw 8N1 at 38400, never read
  std::string slavePath;
};

// Opens a pseudo-terminal in raw mode; on failure the reason.
std::variant<TPty, std::string> OpenPty();

void ClosePty(TPty& pty);

}  // namespace ruva::sim
