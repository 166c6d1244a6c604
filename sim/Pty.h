#pragma once
// The simulator's end of the serial line: a pseudo-terminal (POSIX only).

#include <string>
#include <variant>

namespace ruva::sim {

// Both ends stay open for the simulator's whole life: with its own slave
// descriptor open, the master never reports a hang-up while the programs
// close and reopen the device.
struct TPty {
  int masterFd = -1;  // non-blocking, close-on-exec
  int slaveFd = -1;   // raw 8N1 at 38400, never read
  std::string slavePath;
};

// Opens a pseudo-terminal in raw mode; on failure the reason.
std::variant<TPty, std::string> OpenPty();

void ClosePty(TPty& pty);

}  // namespace ruva::sim
