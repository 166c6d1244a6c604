#pragma once
// Other programs a test runs beside ours (sigrok-cli, GTKWave's converters),
// found on the search path; a test skips when one is not installed.

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace ruva::test {

// The program's path in the first folder of PATH (or /usr/bin) that has it;
// "" when none does.
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path && *path ? path : "/usr/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace ruva::test
