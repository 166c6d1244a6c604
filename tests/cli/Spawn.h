#pragma once
// Child processes for the ruva-cli tests, without Qt: posix_spawn with the
// child's stdout and stderr on pipes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/SimLink.h"

extern char** environ;

namespace ruva::test {

// True once the process has its own handler for the signal (SigCgt in
// /proc/PID/status), so that a signal sent now is not the default kill.
inline bool Catches(pid_t pid, int signo) {
  for (int i = 0; i < 500; ++i) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("SigCgt:", 0) == 0 &&
          (std::stoull(line.substr(7), nullptr, 16) >> (signo - 1) & 1))
        return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class TChild {
 public:
  TChild(const std::string& program, const std::vector<std::string>& args) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    m_out = out[0];
    m_err = err[0];
  }
  ~TChild() {
    Stop();
    if (m_out >= 0) ::close(m_out);
    if (m_err >= 0) ::close(m_err);
  }
  // Terminates the child (killed if it does not end) and reaps it.
  void Stop() {
    if (m_pid > 0 && !m_reaped) {
      ::kill(m_pid, SIGTERM);
      Wait(3000);
      if (!m_reaped) {
        ::kill(m_pid, SIGKILL);
        Wait(3000);
      }
    }
  }
  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }

  // The first line of stdout (without its end), waiting up to timeoutMs.
  std::string ReadLine(int timeoutMs = 5000) {
    const auto end = Now() + timeoutMs;
    while (m_outText.find('\n') == std::string::npos && Now() < end)
      if (!Pump(static_cast<int>(end - Now()))) break;
    const auto nl = m_outText.find('\n');
    if (nl == std::string::npos) return {};
    std::string line = m_outText.substr(0, nl);
    m_outText.erase(0, nl + 1);
    return line;
  }

  // Waits for the exit, reading both pipes; the exit status, -1 on time-out,
  // 128 + n for a signal.
  int Wait(int timeoutMs = 20000) {
    const auto end = Now() + timeoutMs;
    while (!m_reaped && Now() < end) {
      Pump(50);
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_reaped = true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    while (Pump(0)) {
    }
    return m_reaped ? m_status : -1;
  }
  const std::string& Out() const { return m_outText; }
  const std::string& Err() const { return m_errText; }

 private:
  static long long Now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  // Reads what the pipes hold; false when nothing came within the time.
  bool Pump(int timeoutMs) {
    pollfd p[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    if (::poll(p, 2, timeoutMs) <= 0) return false;
    bool got = false;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? m_outText : m_errText).append(buffer, static_cast<std::size_t>(n));
        got = true;
      }
    }
    return got;
  }

  pid_t m_pid = -1;
  int m_out = -1, m_err = -1;
  bool m_reaped = false;
  int m_status = -1;
  std::string m_outText, m_errText;
};

// ruva-sim on a pseudo-terminal; Device() is a link to the one it publishes
// (see support/SimLink.h).
class TSimChild {
 public:
  explicit TSimChild(const std::vector<std::string>& args = {}) : m_child(RUVA_SIM_PATH, args) {
    m_link.Publish(m_child.ReadLine());
  }
  ~TSimChild() { Stop(); }
  const std::string& Device() const { return m_link.Path(); }
  const std::string& PublishedDevice() const { return m_link.Target(); }
  // The device goes away for good: its path first, then the simulator.
  void Stop() {
    m_link.Remove();
    m_child.Stop();
  }

 private:
  TSimLink m_link;
  TChild m_child;
};

}  // namespace ruva::test
