#pragma once
// The lock that keeps two programs off one serial port.
//
// The windows open the port through QSerialPort, which takes a lock file
// "LCK..<device below /dev, '/' as '_'>" in the first usable lock folder
// (/var/lock on Linux), holds an flock on it while open, and sets the
// device exclusive (TIOCEXCL). TPortLock takes the same file in the same
// format, so ruva-cli and the windows see each other's lock:
//
//   <pid>\n<program>\n<host name>\n<machine id>\n<boot id>\n
//
// Root passes TIOCEXCL, so the lock file is what keeps root's programs apart.

#include <optional>
#include <string>

#include "common/Result.h"

namespace ruva::link {

// The lock file of device, where QSerialPort looks for it; empty when no
// lock folder can be read and written.
std::string PortLockFilePath(const std::string& device);

// Who holds a lock file, as far as its text tells.
struct TLockHolder {
  long long pid = 0;
  std::string program;
  bool gone = false;  // the process ended (or the machine rebooted since)
};
std::optional<TLockHolder> ReadLockHolder(const std::string& lockPath);

// Why a device that the user may read and write did not open, in plain words
// for the user (the LED's hint, ruva-cli): another program holds it (named
// when its lock file names it), a lock file is stale (its path and how to
// remove it), or this program has too many files open.
std::string DescribeRefusedPort(const std::string& device);

// The words for a full table of open files (EMFILE, ENFILE), and whether this
// process is at that limit now.
std::string TooManyOpenFilesText();
bool OpenFilesExhausted();

class TPortLock {
 public:
  TPortLock() = default;
  TPortLock(const TPortLock&) = delete;
  TPortLock& operator=(const TPortLock&) = delete;
  ~TPortLock() { Release(); }

  // Takes the lock of device, removing a stale one that it may remove.
  // Done when held, otherwise why not, in the words of DescribeRefusedPort.
  TStatus Acquire(const std::string& device);
  void Release();
  bool Held() const { return m_fd >= 0; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  int m_fd = -1;
};

}  // namespace ruva::link
