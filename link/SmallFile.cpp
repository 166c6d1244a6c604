/*
 * Reads a whole regular file into a string, checking its type and size on the open descriptor
 * before reading, and turns each failure into a message with the path.
 */
#include "link/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ruva::link {

TResult<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes,
                                   EMissingFile missing) {
  // Non-blocking, so that opening a FIFO returns at once; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Only a file that does not exist counts as missing; one that may not be opened is an error in
    // both modes.
    if (errno == ENOENT && missing == EMissingFile::Empty) return std::string();
    return Fail("cannot read " + path + ": " + std::strerror(errno));
  }
  // Closes the descriptor on every return below.
  struct TCloser {
    int fd;
    ~TCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail("cannot read " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Fail(path + " is not a regular file; it is not read");
  const std::string tooLarge = path + " is too large to be a settings file (more than " +
                               std::to_string(maxBytes) + " bytes); it is not read";
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return Fail(tooLarge);
  // The size may change while reading: never more than maxBytes + 1.
  std::string bytes(maxBytes + 1, '\0');
  // The buffer has one byte more than allowed, so a file that grew after fstat shows itself by
  // filling it. A read may return less than asked, hence the loop.
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("cannot read " + path + ": " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > maxBytes) return Fail(tooLarge);
  bytes.resize(got);
  return bytes;
}

}  // namespace ruva::link
