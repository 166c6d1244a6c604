#pragma once
// File access as an ordinary user for this thread, so that permissions bite
// when the tests run as root too.

#include <sys/fsuid.h>
#include <unistd.h>

namespace ruva::test {

class TUnprivileged {
 public:
  TUnprivileged() {
    if (geteuid() == 0) setfsgid(65534), setfsuid(65534);
  }
  ~TUnprivileged() {
    if (geteuid() == 0) setfsuid(0), setfsgid(0);
  }
  TUnprivileged(const TUnprivileged&) = delete;
  TUnprivileged& operator=(const TUnprivileged&) = delete;
};

}  // namespace ruva::test
