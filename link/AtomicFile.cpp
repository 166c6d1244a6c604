#include "link/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

namespace ruva::link {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Short, so that the longest name a folder takes still has a side file.
std::string RandomSideName() {
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string name = ".ruva-";
  for (int i = 0; i < 10; ++i) name += kDigits[random() % (sizeof kDigits - 1)];
  return name;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// 0, or the errno of the failed write.
int WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

TStatus RewriteInPlace(const std::string& target, std::string_view bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(Reason(errno));
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail("not a regular file; not replaced");
  }
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return Fail(Reason(error));
  return Done();
}

}  // namespace

TStatus WriteFileAtomically(const std::string& path, std::string_view bytes,
                            const TAtomicWriteOptions& options) {
  // What is replaced: path itself, or the regular file at the end of a link.
  std::string target = path;
  struct stat st {};
  bool exists = true;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return Fail(Reason(errno));
    exists = false;
  } else if (S_ISLNK(st.st_mode)) {
    if (::stat(path.c_str(), &st) != 0)
      return Fail(errno == ENOENT ? "a symbolic link to nothing; not replaced" : Reason(errno));
    if (!S_ISREG(st.st_mode)) return Fail("not a regular file; not replaced");
      // Opened once through the link, so the system's rules for following links
      // (protected_symlinks in a shared folder) hold as for any other open.
#ifdef O_PATH
    const int probe = ::open(path.c_str(), O_PATH | O_CLOEXEC);  // needs no read permission
#else
    const int probe = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
#endif
    if (probe < 0) return Fail(Reason(errno));
    ::close(probe);
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return Fail(Reason(errno));
    target = resolved;
  } else if (!S_ISREG(st.st_mode)) {
    // A rename over a FIFO, a device (as root, /dev/null itself) or a folder
    // would put a file in its place.
    return Fail("not a regular file; not replaced");
  }
  // A file its owner made read-only stays as it is, though the folder would
  // take a new one.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    return Fail(Reason(errno));

  const std::string folder = FolderOf(target);
  std::string side;
  int fd = -1;
  int error = 0;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    side = InFolder(folder, options.sideName ? options.sideName() : RandomSideName());
    fd =
        ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = errno;
      if (error != EEXIST && error != EINTR) break;
    }
  }
  if (fd < 0) {
    if (options.rewriteInPlaceIfNoSideFile && exists) return RewriteInPlace(target, bytes);
    return Fail(Reason(error));
  }
  if (exists) {
    // Neither is needed for the bytes; where the caller may not, the new file
    // is the caller's with the old permissions.
    [[maybe_unused]] const int owned = ::fchown(fd, st.st_uid, st.st_gid);
    [[maybe_unused]] const int moded = ::fchmod(fd, st.st_mode & 0777);
  }
  error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(side.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(side.c_str());
    return Fail(Reason(error));
  }
  return Done();
}

}  // namespace ruva::link
