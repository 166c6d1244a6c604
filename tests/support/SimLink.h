#pragma once
// The simulator's device as a test sees it: a symbolic link in a folder of the
// test's own to the pseudo-terminal that ruva-sim published.
//
// A test that lets the device go away and then expects it to be gone cannot
// use /dev/pts/N itself: once the simulator ends, the kernel gives that number
// to the next pseudo-terminal opened on the machine (a test running beside
// it), and opening the path succeeds again. The link is removed when the
// device goes away, and no other program ever creates it again.

#include <unistd.h>

#include <string>

#include "support/TempDir.h"

namespace ruva::test {

class TSimLink {
 public:
  // Links to pty when it is a device path. A network name (ruva-sim
  // --listen) is kept as it is; anything else leaves the path empty.
  void Publish(const std::string& pty) {
    if (pty.rfind("rfc2217://", 0) == 0 || pty.rfind("socket://", 0) == 0) {
      m_path = m_target = pty;
      return;
    }
    if (pty.rfind("/dev/", 0) != 0) return;
    // The folder's random name in the link's own name too: a lock file named
    // after the device's base name stays apart from every other test's.
    const std::string path = m_dir.File("tty-" + m_dir.Name());
    if (::symlink(pty.c_str(), path.c_str()) == 0) m_path = path, m_target = pty;
  }
  const std::string& Path() const { return m_path; }
  // The pseudo-terminal itself, as the simulator writes it into a port map.
  const std::string& Target() const { return m_target; }
  void Remove() {
    if (!m_path.empty() && m_path != m_target) ::unlink(m_path.c_str());
  }

 private:
  TTempDir m_dir;
  std::string m_path, m_target;
};

}  // namespace ruva::test
