#pragma once
// A program started with its stderr (and stdout, when asked) on a fresh
// pseudo-terminal, as when a user runs it in a terminal; master reads what
// it shows there.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace ruva::test {

struct TPtyChild {
  pid_t pid = -1;   // -1: the terminal or the program could not be made
  int master = -1;  // the caller closes it
};

inline TPtyChild SpawnOnPty(const std::string& program, std::vector<std::string> args,
                            bool stdoutToo) {
  TPtyChild child;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return child;
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ::close(master);
    return child;
  }
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    ::close(master);
    return child;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutToo) posix_spawn_file_actions_adddup2(&actions, slave, 1);
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
    child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(slave);
  child.master = master;
  return child;
}

}  // namespace ruva::test
