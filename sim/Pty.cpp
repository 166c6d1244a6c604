#include "sim/Pty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ruva::sim {
namespace {

std::string Failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::variant<TPty, std::string> OpenPty() {
  TPty pty;
  pty.masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.masterFd < 0) return Failure("posix_openpt");
  auto fail = [&pty](const char* what) {
    std::string reason = Failure(what);
    ClosePty(pty);
    return reason;
  };
  if (grantpt(pty.masterFd) != 0) return fail("grantpt");
  if (unlockpt(pty.masterFd) != 0) return fail("unlockpt");
  const char* name = ptsname(pty.masterFd);
  if (name == nullptr) return fail("ptsname");
  pty.slavePath = name;

  pty.slaveFd = open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.slaveFd < 0) return fail("open slave");
  termios tio{};
  if (tcgetattr(pty.slaveFd, &tio) != 0) return fail("tcgetattr");
  // Bytes pass unchanged both ways: no echo, no line editing, no CR/LF mapping.
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B38400);
  cfsetospeed(&tio, B38400);
  if (tcsetattr(pty.slaveFd, TCSANOW, &tio) != 0) return fail("tcsetattr");

  // A pty has no DTR; the programs' flush of both queues, which packet mode
  // reports, is what stands for the reset pulse.
  int packetMode = 1;
  if (ioctl(pty.masterFd, TIOCPKT, &packetMode) != 0) return fail("ioctl TIOCPKT");

  const int flags = fcntl(pty.masterFd, F_GETFL);
  if (flags < 0 || fcntl(pty.masterFd, F_SETFL, flags | O_NONBLOCK) != 0)
    return fail("fcntl O_NONBLOCK");
  return pty;
}

void ClosePty(TPty& pty) {
  if (pty.slaveFd >= 0) close(pty.slaveFd);
  if (pty.masterFd >= 0) close(pty.masterFd);
  pty.slaveFd = pty.masterFd = -1;
}

}  // namespace ruva::sim
