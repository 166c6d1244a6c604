/*
 * Takes, reads and explains the lock files of serial devices. Acquire gets the path from
 * PortLockFilePath and creates the file exclusively; if one exists, ReadLockHolder judges whether
 * its holder has ended, and RemoveStaleLock may clear the way for a second try. A held lock is the
 * file plus an open descriptor carrying an flock, and m_fd alone records it. On most failures
 * DescribeRefusedPort examines the file again to word the reason. The Windows branch locks
 * nothing.
 */
#include "link/PortLock.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace ruva::link {

std::string TooManyOpenFilesText() {
  return "too many files are open (the limit of open files is reached; "
         "close some, or raise it with ulimit -n)";
}

#ifdef _WIN32

std::string PortLockFilePath(const std::string&) { return {}; }
std::optional<TLockHolder> ReadLockHolder(const std::string&) { return std::nullopt; }
std::string DescribeRefusedPort(const std::string&) { return "another program is using it"; }
bool OpenFilesExhausted() { return false; }
// Succeeds without setting m_fd, so Held() stays false here even after a successful Acquire.
TStatus TPortLock::Acquire(const std::string&) { return Done(); }
void TPortLock::Release() {}

#else

namespace {

// Qt's order, so that both find the same file.
std::vector<std::string> LockFolders() {
  // The order decides which file is used, because PortLockFilePath stops at the first folder that
  // fits. A different order could make two programs lock different files for one device.
  std::vector<std::string> folders = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                      "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                      "/var/lock/lockdev", "/run/lock"};
  const char* tmp = std::getenv("TMPDIR");
  folders.emplace_back(tmp && *tmp ? tmp : "/tmp");
  return folders;
}

// A file that cannot be read gives an empty string, which the callers treat as "unknown".
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string HostName() {
  // The zeroed array has one byte more than gethostname may fill, so the name is terminated even
  // if it is cut short.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string MachineId() {
  std::string id = FirstLine("/etc/machine-id");
  return id.empty() ? FirstLine("/var/lib/dbus/machine-id") : id;
}

// The kernel makes a new id at each boot, so a different id in a lock file shows that it was
// written before a restart.
std::string BootId() { return FirstLine("/proc/sys/kernel/random/boot_id"); }

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The executable of a process, as far as this user may see it.
std::string ProgramOf(long long pid) {
  char target[PATH_MAX] = {};
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  // readlink adds no terminating zero; the string is built from the returned count instead.
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  std::string program = BaseName(std::string(target, static_cast<std::size_t>(n)));
  const std::string deleted = " (deleted)";  // rebuilt while it runs
  if (program.size() > deleted.size() &&
      program.compare(program.size() - deleted.size(), deleted.size(), deleted) == 0)
    program.resize(program.size() - deleted.size());
  return program;
}

std::string OwnProgram() {
  const std::string own = ProgramOf(getpid());
  return own.empty() ? "ruva-cli" : own;
}

}  // namespace

// Opening /dev/null needs a free descriptor and little else, which makes it a probe for the limit.
// A failure for another reason does not count as exhaustion.
bool OpenFilesExhausted() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == EMFILE || errno == ENFILE;
}

namespace {

// A lock whose holder is known to have ended, that this user may remove: the
// flock that a live holder keeps makes the removal fail.
bool RemoveStaleLock(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // The order of the && matters: the file is unlinked only once the flock is won, and LOCK_NB
  // makes a live holder end the attempt at once instead of blocking it.
  const bool removed = flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0;
  close(fd);
  return removed;
}

bool MayRemove(const std::string& path) {
  // Chooses only whether the advice to the user needs "sudo". lstat looks at the entry itself,
  // since removing a link depends on the link's owner and not its target's.
  struct stat st {};
  return geteuid() == 0 || (lstat(path.c_str(), &st) == 0 && st.st_uid == geteuid());
}

std::string HolderText(const TLockHolder& h) {
  const std::string process = "process " + std::to_string(h.pid);
  return h.program.empty() ? process : h.program + ", " + process;
}

}  // namespace

// "/dev/ttyUSB0" becomes "LCK..ttyUSB0" and "/dev/pts/3" becomes "LCK..pts_3"; a slash left in the
// name would point into a subfolder.
std::string PortLockFilePath(const std::string& device) {
  std::string name = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
  for (char& c : name)
    if (c == '/') c = '_';
  for (const auto& folder : LockFolders()) {
    if (access(folder.c_str(), R_OK) != 0) continue;
    const std::string path = folder + "/LCK.." + name;
    struct stat st {};
    // An existing lock file counts even where the folder is not writable, so another user's lock
    // is still seen. Without one, the folder must be writable to be chosen.
    if (stat(path.c_str(), &st) == 0 || access(folder.c_str(), W_OK) == 0) return path;
  }
  return {};
}

std::optional<TLockHolder> ReadLockHolder(const std::string& lockPath) {
  // Only a regular file, never through a link, and only its first bytes: the
  // lock folder is writable by everyone, and a FIFO planted there would block.
  const int fd = open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string bytes(1024, '\0');
  ssize_t n = -1;
  // The type is checked on the open descriptor, so the file that was checked is the file that is
  // read, even if the path changes meanwhile.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = read(fd, bytes.data(), bytes.size());
  close(fd);
  if (n <= 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(n));
  std::istringstream in(bytes);
  std::string pidLine, program, host, machine, boot;
  // Lines missing from a shorter file leave their strings empty, and an empty field skips its
  // check below. A file with only a process number can thus still be judged.
  std::getline(in, pidLine);
  std::getline(in, program);
  std::getline(in, host);
  std::getline(in, machine);
  std::getline(in, boot);
  TLockHolder h;
  try {
    std::size_t used = 0;
    h.pid = std::stoll(pidLine, &used);
    while (used < pidLine.size() && pidLine[used] == ' ') ++used;
    // Spaces around the number are accepted, but "12x" is not. The range matters for kill below:
    // zero and negative values address process groups, and a value above INT_MAX would not survive
    // the cast to pid_t.
    if (used != pidLine.size() || h.pid <= 0 || h.pid > INT_MAX) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  h.program = BaseName(program);
  // The host name is only the first guess. When both machine ids are known they decide, because
  // two machines can share a name and one machine can be renamed.
  bool sameMachine = host.empty() || host == HostName();
  if (!machine.empty()) {
    const std::string ours = MachineId();
    if (!ours.empty()) sameMachine = machine == ours;
  }
  if (!sameMachine) return h;  // cannot tell; counts as held
  // The boot id comes first, as process numbers are reused after a restart. Signal 0 sends nothing
  // and only tests for existence; ESRCH alone means ended, while EPERM means a live process of
  // another user.
  if (!boot.empty() && boot != BootId()) {
    h.gone = true;
  } else if (kill(static_cast<pid_t>(h.pid), 0) != 0 && errno == ESRCH) {
    h.gone = true;
  } else {
    // A number taken over by another program since (only visible for one's own).
    const std::string running = ProgramOf(h.pid);
    if (!running.empty() && !h.program.empty() && running != h.program) h.gone = true;
  }
  return h;
}

std::string DescribeRefusedPort(const std::string& device) {
  // Asked first because with no free descriptor the lock file could not be opened either, and the
  // text would then blame another program.
  if (OpenFilesExhausted()) return TooManyOpenFilesText();
  const std::string path = PortLockFilePath(device);
  if (path.empty()) return "no lock folder can be written (/var/lock); the port cannot be locked";
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "another program is using it";
  const auto holder = ReadLockHolder(path);
  if (!holder) return "another program is using it (see its lock file " + path + ")";
  if (!holder->gone) return "another program is using it (" + HolderText(*holder) + ")";
  return "a stale lock file " + path + " is left by " + HolderText(*holder) +
         ", which has ended; remove it (" + (MayRemove(path) ? "" : "sudo ") + "rm " + path +
         ") and try again";
}

TStatus TPortLock::Acquire(const std::string& device) {
  // A lock already held is kept whatever device is passed; Release must come before taking another
  // device's lock.
  if (m_fd >= 0) return Done();
  m_path = PortLockFilePath(device);
  if (m_path.empty()) return Fail(DescribeRefusedPort(device));
  std::ostringstream text;
  text << getpid() << '\n'
       << OwnProgram() << '\n'
       << HostName() << '\n'
       << MachineId() << '\n'
       << BootId() << '\n';
  const std::string contents = text.str();
  // The second round is reached only after a stale file was removed. If another program creates
  // its file in between, the loop ends and that holder is reported.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // O_EXCL makes the test for an existing file and its creation one step, so two programs cannot
    // both succeed. Mode 0644 lets other users read who holds the port, unless the umask is
    // stricter.
    const int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      // The flock tells Qt that the holder lives, however old the file is.
      flock(fd, LOCK_EX | LOCK_NB);
      if (write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
        // Copied before unlink and close, either of which may change errno.
        const std::string reason = std::strerror(errno);
        unlink(m_path.c_str());
        close(fd);
        return Fail("cannot write the lock file " + m_path + ": " + reason);
      }
      m_fd = fd;
      return Done();
    }
    if (errno == EMFILE || errno == ENFILE) return Fail(TooManyOpenFilesText());
    if (errno != EEXIST)
      return Fail("cannot create the lock file " + m_path + ": " + std::strerror(errno));
    const auto holder = ReadLockHolder(m_path);
    if (!holder || !holder->gone || !RemoveStaleLock(m_path)) break;
  }
  return Fail(DescribeRefusedPort(device));
}

void TPortLock::Release() {
  if (m_fd < 0) return;
  // Unlinked while the flock is still held, so the name is gone before the lock is given up.
  // Setting m_fd to -1 makes a second call, such as the destructor's, do nothing.
  unlink(m_path.c_str());
  close(m_fd);
  m_fd = -1;
}

#endif

}  // namespace ruva::link
