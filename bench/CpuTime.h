#pragma once
// CPU seconds this process has used (user and system), for benchmarks that
// measure what a blocking wait costs.
#include <sys/resource.h>

namespace ruva::bench {

inline double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace ruva::bench
