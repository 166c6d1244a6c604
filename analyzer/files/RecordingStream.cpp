// Opening a recording: a regular file checked before any byte is read (a
// FIFO would block, /dev/zero never ends, a directory cannot be read), then
// the format told by the first bytes.

#include "analyzer/files/RecordingStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "analyzer/files/Import.h"
#include "analyzer/files/RecordingSources.h"
#include "analyzer/files/TextParts.h"

namespace ruva::analyzer::files {

namespace detail {

// Keeps a reference only, so the source must outlive the reader.
TSequentialReader::TSequentialReader(TByteSource& source, std::size_t buffer)
    : m_source(source), m_buffer(new char[buffer]), m_capacity(buffer) {}

// Enough to start over, because ReadAt takes an offset and the source has no position of its own.
void TSequentialReader::Rewind() {
  m_begin = m_end = 0;
  m_offset = 0;
}

// Unread bytes move to the front only when fewer than want are left, and the refill then asks for
// all the free room, not just want, to save reads. The move overwrites the buffer, so a span from
// an earlier Peek must not be used after the next one.
TResult<std::span<const char>> TSequentialReader::Peek(std::size_t want) {
  want = std::min(want, m_capacity);
  if (m_end - m_begin < want) {
    std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
    while (m_end < want) {
      const std::int64_t n = m_source.ReadAt(m_offset, m_buffer.get() + m_end, m_capacity - m_end);
      // errno is meaningful here: of the sources in this file only TFileSource returns a negative
      // count, straight from pread.
      if (n < 0) return Fail("cannot read " + m_source.Name() + ": " + std::strerror(errno));
      if (n == 0) break;
      m_end += static_cast<std::size_t>(n);
      // m_offset is the source offset of the byte that will land at m_end, not of the next byte to
      // be taken.
      m_offset += static_cast<std::uint64_t>(n);
    }
  }
  return std::span<const char>(m_buffer.get() + m_begin, m_end - m_begin);
}

// milliHz must not be 0, since it divides below. 62500 mHz rounds up to 63 Hz, while anything
// under 500 mHz would round to 0 and is left out.
void SetRate(TRecordingHeader& header, std::uint64_t milliHz) {
  header.rateMilliHz = milliHz;
  header.sampleRate =
      milliHz >= 500 ? std::optional<std::uint64_t>((milliHz + 500) / 1000) : std::nullopt;
  constexpr std::uint64_t kPsPerMilliHz = 1'000'000'000'000'000;  // 1e15: ps x mHz per sample
  // Set only when the division is exact: 1 MHz is 10^9 mHz and gives 1000000 ps, while 3 MHz
  // leaves a remainder and gives none.
  header.stepPs = kPsPerMilliHz % milliHz == 0
                      ? std::optional<std::uint64_t>(kPsPerMilliHz / milliHz)
                      : std::nullopt;
}

}  // namespace detail

namespace {

using detail::TByteSource;

// Owns the descriptor and closes it when destroyed.
class TFileSource : public TByteSource {
 public:
  TFileSource(int fd, std::uint64_t size, std::string name)
      : m_fd(fd), m_size(size), m_name(std::move(name)) {}
  ~TFileSource() override { ::close(m_fd); }
  std::int64_t ReadAt(std::uint64_t offset, void* out, std::size_t size) override {
    while (true) {
      // pread leaves the descriptor's own position alone. A call interrupted by a signal is
      // repeated, so it does not pass for a read error.
      const ssize_t n = ::pread(m_fd, out, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }
  std::uint64_t Size() const override { return m_size; }
  const std::string& Name() const override { return m_name; }

 private:
  int m_fd;
  std::uint64_t m_size;
  std::string m_name;
};

// Only views the bytes, which the caller must keep alive.
class TMemorySource : public TByteSource {
 public:
  explicit TMemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  std::int64_t ReadAt(std::uint64_t offset, void* out, std::size_t size) override {
    // Also keeps the subtraction below from wrapping around.
    if (offset >= m_bytes.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(size, m_bytes.size() - offset);
    std::memcpy(out, m_bytes.data() + offset, n);
    return static_cast<std::int64_t>(n);
  }
  std::uint64_t Size() const override { return m_bytes.size(); }
  const std::string& Name() const override { return m_name; }

 private:
  std::span<const std::uint8_t> m_bytes;
  std::string m_name = "the file";
};

// Checks the caller's rate, then picks the reader from the first 4096 bytes at most. The peek
// consumes nothing, as each reader starts from its own offsets.
detail::TStreamResult OpenSource(std::unique_ptr<TByteSource> source,
                                 const TRecordingOptions& options) {
  if (options.rateHz && *options.rateHz == 0) return Fail("a sample rate of 0 Hz is no rate");
  // The rate is later multiplied by 1000 to get mHz; at this limit that is 10^18, which still fits
  // 64 bits.
  if (options.rateHz && *options.rateHz > 1'000'000'000'000'000ull)
    return Fail("a sample rate above 10^15 Hz is not taken");
  char head[4096];
  const std::int64_t n = source->ReadAt(0, head, sizeof head);
  if (n < 0) return Fail("cannot read " + source->Name() + ": " + std::strerror(errno));
  const std::string_view text(head, static_cast<std::size_t>(n));
  if (text.starts_with(std::string_view("PK\x03\x04", 4)))
    return detail::OpenSigrokSession(std::move(source), options);
  const std::string_view start = text::Trim(text);
  if (start.starts_with("$")) return detail::OpenVcd(std::move(source), options);
  // A UTF-8 byte order mark would otherwise hide the column names of a CSV.
  std::string_view first = start.substr(start.starts_with("\xEF\xBB\xBF") ? 3 : 0);
  first = first.substr(0, first.find('\n'));
  const std::string lower = text::Lower(text::Trim(first));
  // The ruva export is told by its leading "sample" column; the other CSV form starts with the
  // time column and needs at least one more.
  if (lower.starts_with("sample,time,")) return detail::OpenCsv(std::move(source), options, true);
  if (lower.starts_with("time") && lower.find(',') != std::string::npos)
    return detail::OpenCsv(std::move(source), options, false);
  return Fail("not a sigrok session, VCD or Saleae CSV file");
}

}  // namespace

TResult<std::unique_ptr<IRecordingStream>> OpenRecording(const std::string& path,
                                                         const TRecordingOptions& options) {
  const std::string name = std::filesystem::path(path).filename().string();
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Fail("cannot open " + name + ": " + std::strerror(errno));
  struct stat st {};
  // Asks about the open descriptor, not the path, so the file checked is the one that will be read
  // even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    // Saved first, because close may change errno.
    const int e = errno;
    ::close(fd);
    return Fail("cannot read " + name + ": " + std::strerror(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    const char* what = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a pipe"
                       : S_ISCHR(st.st_mode)  ? "a device"
                       : S_ISBLK(st.st_mode)  ? "a device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "not a regular file";
    return Fail(name + " is " + std::string(what) + ", not a recording file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // From here on the TFileSource owns fd, so OpenSource's failures close it as well. The size is
  // the one at opening.
  return OpenSource(std::make_unique<TFileSource>(fd, static_cast<std::uint64_t>(st.st_size), name),
                    options);
}

TResult<std::unique_ptr<IRecordingStream>> OpenRecordingBytes(std::span<const std::uint8_t> bytes,
                                                              const TRecordingOptions& options) {
  return OpenSource(std::make_unique<TMemorySource>(bytes), options);
}

}  // namespace ruva::analyzer::files
