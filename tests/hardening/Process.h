/*
 * RunProgram forks. The child points its standard streams at /dev/null and two files in the
 * scratch folder, then execs, while the parent polls for its end, reads the files back with
 * ReadAll and deletes them. Because output goes to files and not pipes, a child that prints a lot
 * does not block on a full pipe. The two file names are fixed, so runs at the same time need
 * separate scratch folders.
 */
#pragma once
// Runs a program for a test: arguments, working folder, a time limit after
// which it is killed (SIGKILL: a program stuck in open() ignores SIGTERM).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace ruva::test {

struct TRunResult {
  int exitCode = -1;  // -1 when killed or ended by a signal
  bool timedOut = false;
  std::string out, err;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline TRunResult RunProgram(const std::string& exe, const std::vector<std::string>& args,
                             const std::string& cwd, const std::string& scratch,
                             int limitMs = 10000) {
  const std::string outPath = scratch + "/.stdout", errPath = scratch + "/.stderr";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    // Exit code 126 means the working folder could not be entered, 127 below that execv failed.
    // _exit skips the exit handlers and stream buffers inherited from the parent.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  TRunResult r;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The blocking wait reaps the killed child, which would otherwise stay a zombie.
      waitpid(pid, &status, 0);
      r.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!r.timedOut && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  r.out = ReadAll(outPath);
  r.err = ReadAll(errPath);
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return r;
}

}  // namespace ruva::test
