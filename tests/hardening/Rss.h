#pragma once
// Resident memory of a process, from its /proc/.../statm, in bytes.

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "support/Sanitizers.h"

namespace ruva::test {

inline std::int64_t ResidentBytesFrom(const std::string& statmPath) {
  std::ifstream statm(statmPath);
  std::int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}
// This process.
inline std::int64_t ResidentBytes() { return ResidentBytesFrom("/proc/self/statm"); }
// Another process; 0 when it is gone.
inline std::int64_t ResidentBytesOf(pid_t pid) {
  return ResidentBytesFrom("/proc/" + std::to_string(pid) + "/statm");
}

// ASan holds freed memory in quarantine, so resident memory grows without a leak.
inline constexpr bool kRssIsMeaningful = !kUnderSanitizers;

}  // namespace ruva::test
