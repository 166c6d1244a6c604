// Whole-process start-up, several programs side by side in one run: each
// round starts every program once, in turn, so that a busy machine slows all
// of them alike.
//
//   ruva_startup_timer [--runs N] [--mapped] NAME -- PROGRAM [ARGS...] [NAME -- ...]
//
// Without --mapped a run is exec to exit (stdout and stderr to /dev/null);
// with --mapped it is exec to the program's first top-level window mapped on
// the X display of $DISPLAY, and the resident memory then; the program is
// ended with SIGTERM after each run. Prints the median and the mean of every
// program, then each median divided by the first program's.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

struct TProgram {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> ms;
  std::vector<double> rssMb;
};

pid_t Spawn(const TProgram& p) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : p.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

double RssMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Exec to exit.
bool RunToExit(TProgram& p) {
  const auto start = TClock::now();
  const pid_t pid = Spawn(p);
  if (pid < 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  p.ms.push_back(std::chrono::duration<double, std::milli>(TClock::now() - start).count());
  return WIFEXITED(status);
}

// Exec to the first top-level window mapped; at most 20 s.
bool RunToMapped(TProgram& p, xcb_connection_t* x, xcb_window_t root) {
  const auto start = TClock::now();
  const pid_t pid = Spawn(p);
  if (pid < 0) return false;
  bool mapped = false;
  while (!mapped && TClock::now() - start < std::chrono::seconds(20)) {
    xcb_generic_event_t* e = xcb_poll_for_event(x);
    if (!e) {
      ::usleep(50);
      continue;
    }
    if ((e->response_type & ~0x80) == XCB_MAP_NOTIFY &&
        reinterpret_cast<xcb_map_notify_event_t*>(e)->event == root)
      mapped = true;
    std::free(e);
  }
  const auto end = TClock::now();
  if (mapped) {
    p.ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    p.rssMb.push_back(RssMb(pid));
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Drop the unmap and destroy events of that window.
  while (xcb_generic_event_t* e = xcb_poll_for_event(x)) std::free(e);
  return mapped;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 100;
  bool toMapped = false;
  std::vector<TProgram> programs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (a == "--mapped") {
      toMapped = true;
    } else if (i + 1 < argc && std::string(argv[i + 1]) == "--") {
      programs.push_back({a, {}, {}, {}});
      ++i;
    } else if (!programs.empty()) {
      programs.back().argv.push_back(a);
    } else {
      std::fprintf(
          stderr,
          "usage: ruva_startup_timer [--runs N] [--mapped] NAME -- PROGRAM [ARGS...] ...\n");
      return 2;
    }
  }
  if (programs.empty() || runs < 1) return 2;

  xcb_connection_t* x = nullptr;
  xcb_window_t root = 0;
  if (toMapped) {
    x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
      std::fprintf(stderr, "ruva_startup_timer: no X display\n");
      return 1;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);
  }
  // One round unmeasured: the page cache and the font cache warm for all.
  for (int round = -1; round < runs; ++round)
    for (TProgram& p : programs) {
      const std::size_t before = p.ms.size();
      const bool ok = toMapped ? RunToMapped(p, x, root) : RunToExit(p);
      if (!ok) {
        std::fprintf(stderr, "ruva_startup_timer: %s failed\n", p.name.c_str());
        return 1;
      }
      if (round < 0) {
        p.ms.resize(before);
        if (!p.rssMb.empty()) p.rssMb.pop_back();
      }
    }
  const double base = Median(programs[0].ms);
  for (const TProgram& p : programs) {
    const double mean = std::accumulate(p.ms.begin(), p.ms.end(), 0.0) / p.ms.size();
    std::printf("%-28s median %8.3f ms  mean %8.3f ms  %5.2f x", p.name.c_str(), Median(p.ms), mean,
                Median(p.ms) / base);
    if (!p.rssMb.empty()) std::printf("  resident %6.1f MB", Median(p.rssMb));
    std::printf("\n");
  }
  if (x) xcb_disconnect(x);
  return 0;
}
