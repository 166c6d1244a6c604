#pragma once
// CPU time of this process: what a blocking wait costs (benchmarks), and an
// idle wait told from a storm of events (tests).

#include <sys/resource.h>

namespace ruva::test {

inline double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace ruva::test
