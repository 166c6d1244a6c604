#include "cli/FileOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ruva::cli {

std::optional<std::string> WriteWholeFile(const std::string& path, std::string_view bytes) {
  // The rename below would put a file in place of a FIFO, a device (as root,
  // /dev/null itself) or a link to one: only a regular file is replaced.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return path + ": not a regular file; not replaced";
  const std::string temp = path + ".part";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return path + ": " + std::strerror(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return path + ": " + std::strerror(e);
    }
    done += static_cast<std::size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  const int syncErrno = errno;
  if (::close(fd) != 0 || !synced) {
    const int e = synced ? errno : syncErrno;
    ::unlink(temp.c_str());
    return path + ": " + std::strerror(e);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    return path + ": " + std::strerror(e);
  }
  return std::nullopt;
}

}  // namespace ruva::cli
