/*
 * Reports a failed check on stderr, then aborts, which keeps its noreturn promise.
 */
#include "tests/fuzz/FuzzBytes.h"

#include <cstdio>
#include <cstdlib>

namespace ruva::fuzz {

void CheckFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

}  // namespace ruva::fuzz
