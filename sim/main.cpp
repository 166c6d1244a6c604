// ruva-sim: the instrument in software, on a pseudo-terminal.
//
// Prints the slave device path as the first line of stdout, optionally
// publishes it in a port map, then serves the programs until SIGTERM, SIGINT
// or SIGHUP (exit 0) or until its parent process ends. On the way out the
// port map gets back the line that the device replaced, so that no program
// later opens a pseudo-terminal number that someone else has by then.
// Exit 2: bad arguments; exit 1: the pseudo-terminal or the port map could not
// be set up.
//
// A pty carries no DTR, so the reset pulse is taken from the flush of the
// queues that precedes it: a tcflush on the slave, reported on the master in
// packet mode, resets the instrument (TSimInstrument::Reset).

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

#include "sim/Instrument.h"
#include "sim/NetListen.h"
#include "sim/Options.h"
#include "sim/PortsFile.h"
#include "sim/Pty.h"
#include "sim/Scenes.h"
#include "sim/ServeTiming.h"

namespace {

using ruva::sim::kMsNs;
using ruva::sim::kReadChunk;
using ruva::sim::MonotonicNs;
using ruva::sim::TNanos;

// After a hang-up or error on the master, leave it alone this long.
constexpr TNanos kHangupPauseNs = 100 * kMsNs;

volatile std::sig_atomic_t g_stop = 0;

extern "C" void OnStopSignal(int) { g_stop = 1; }

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The stop signals are blocked except inside ppoll, so a signal can never
// slip in between the check of g_stop and the wait.
sigset_t InstallSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : kStopSignals) sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : kStopSignals) sigaddset(&blocked, sig);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  for (int sig : kStopSignals) sigdelset(&previous, sig);
  return previous;
}

// A real line has no buffer for a listener that is not there: what the pty
// does not take is lost.
void WriteOut(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

// A program flushed its queues: the reset pulse, as far as a pty can tell.
// The model stops at once; what it already wrote but the program has not read
// yet would reach the program after its flush, so it goes too. That flush of
// our own comes back as one more status byte, taken here so that it does not
// count as a second reset.
void ResetOnFlush(const ruva::sim::TPty& pty, ruva::sim::TSimInstrument& sim, TNanos t) {
  sim.Reset(t);
  tcflush(pty.slaveFd, TCIFLUSH);
  // Read one byte only: the status byte alone, never the data behind it.
  std::uint8_t status = 0;
  while (read(pty.masterFd, &status, 1) < 0 && errno == EINTR) {
  }
}

int Serve(const ruva::sim::TPty& pty, ruva::sim::TSimInstrument& sim, const sigset_t& waitMask,
          pid_t parent) {
  const TNanos origin = MonotonicNs();
  auto now = [origin] { return MonotonicNs() - origin; };
  TNanos masterPausedUntil = 0;
  std::vector<std::uint8_t> buffer(kReadChunk);

  while (!g_stop) {
    const TNanos t = now();
    const auto out = sim.TakeOutput(t);
    if (!out.empty()) WriteOut(pty.masterFd, out);

    TNanos wait = ruva::sim::ServeWait(sim, t);
    const bool watchMaster = t >= masterPausedUntil;
    if (!watchMaster) wait = std::min(wait, masterPausedUntil - t);

    pollfd fd{pty.masterFd, POLLIN, 0};
    const timespec timeout = ruva::sim::ToTimespec(wait);
    const int ready = ppoll(&fd, watchMaster ? 1 : 0, &timeout, &waitMask);
    if (ready < 0 && errno != EINTR) return 1;

    if (ready > 0 && (fd.revents & POLLIN)) {
      // Packet mode: a status byte first, then the data if it is TIOCPKT_DATA.
      const ssize_t n = read(pty.masterFd, buffer.data(), buffer.size());
      if (n > 0 && buffer[0] == TIOCPKT_DATA) {
        sim.Receive({buffer.data() + 1, static_cast<std::size_t>(n - 1)}, now());
      } else if (n > 0 && (buffer[0] & (TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE))) {
        ResetOnFlush(pty, sim, now());
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        masterPausedUntil = now() + kHangupPauseNs;
      }
    } else if (ready > 0 && (fd.revents & (POLLHUP | POLLERR))) {
      masterPausedUntil = now() + kHangupPauseNs;
    }
    if (getppid() != parent) break;
  }
  return 0;
}

// --listen: the same instrument on TCP; the name to open takes the place of
// the device path, in stdout and in the port map.
int ServeNetwork(const ruva::sim::TSimOptions& options, const sigset_t& waitMask, pid_t parent) {
  const auto where = ruva::link::ParseNetPortName(options.listen, true);
  auto listening = ruva::sim::Listen(where.Value());
  if (const auto* error = std::get_if<std::string>(&listening)) {
    std::fprintf(stderr, "ruva-sim: %s\n", error->c_str());
    return 1;
  }
  auto& listener = std::get<ruva::sim::TListener>(listening);
  const std::string name = ruva::sim::ListenerName(listener);
  ruva::sim::TPortsFileLine replaced;
  if (!options.portsFile.empty()) {
    replaced = ruva::sim::ReadPortsFileLine(options.portsFile, options.com);
    if (const auto error = ruva::sim::WritePortsFile(options.portsFile, options.com, name)) {
      std::fprintf(stderr, "ruva-sim: %s\n", error->c_str());
      return 1;
    }
  }
  std::printf("%s\n", name.c_str());
  std::fflush(stdout);
  ruva::sim::TSimInstrument sim(ruva::sim::MakeScene(options.scene), options.fault);
  sim.SetLinePaced(options.linePaced);
  sim.SetSceneSequence(ruva::sim::SceneSequence(options.scene));
  int rc = ruva::sim::ServeListener(listener, sim, waitMask, parent, g_stop);
  if (!options.portsFile.empty()) {
    if (const auto error =
            ruva::sim::RestorePortsFile(options.portsFile, options.com, name, replaced)) {
      std::fprintf(stderr, "ruva-sim: %s\n", error->c_str());
      rc = 1;
    }
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto parsed = ruva::sim::ParseOptions(args);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "ruva-sim: %s\n%s", error->c_str(), ruva::sim::UsageText().c_str());
    return 2;
  }
  const auto& options = std::get<ruva::sim::TSimOptions>(parsed);
  if (options.help || options.version) {
    std::fputs((options.help ? ruva::sim::UsageText() : ruva::sim::VersionText()).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  const pid_t parent = getppid();
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
  if (getppid() != parent) return 0;  // the parent ended before the request took hold
  const sigset_t waitMask = InstallSignals();

  if (!options.listen.empty()) return ServeNetwork(options, waitMask, parent);

  auto opened = ruva::sim::OpenPty();
  if (const auto* error = std::get_if<std::string>(&opened)) {
    std::fprintf(stderr, "ruva-sim: cannot open a pseudo-terminal: %s\n", error->c_str());
    return 1;
  }
  auto& pty = std::get<ruva::sim::TPty>(opened);

  ruva::sim::TPortsFileLine replaced;
  if (!options.portsFile.empty()) {
    replaced = ruva::sim::ReadPortsFileLine(options.portsFile, options.com);
    if (const auto error =
            ruva::sim::WritePortsFile(options.portsFile, options.com, pty.slavePath)) {
      std::fprintf(stderr, "ruva-sim: %s\n", error->c_str());
      ruva::sim::ClosePty(pty);
      return 1;
    }
  }
  std::printf("%s\n", pty.slavePath.c_str());
  std::fflush(stdout);

  ruva::sim::TSimInstrument sim(ruva::sim::MakeScene(options.scene), options.fault);
  sim.SetLinePaced(options.linePaced);
  sim.SetSceneSequence(ruva::sim::SceneSequence(options.scene));
  int rc = Serve(pty, sim, waitMask, parent);
  // Before the pseudo-terminal is let go, so its number is never published free.
  if (!options.portsFile.empty()) {
    if (const auto error =
            ruva::sim::RestorePortsFile(options.portsFile, options.com, pty.slavePath, replaced)) {
      std::fprintf(stderr, "ruva-sim: %s\n", error->c_str());
      rc = 1;
    }
  }
  ruva::sim::ClosePty(pty);
  return rc;
}
