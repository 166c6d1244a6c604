// sigrok sessions as a stream: a zip file with a metadata member and the
// logic data in one member ("logic-1") or in chunks ("logic-1-1",
// "logic-1-2"...). Each member is inflated a buffer at a time, so a member
// that unpacks to gigabytes (a deflate bomb) costs time, never memory.
// minizip reads the zip: it needs only zlib, and is opened on first use.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>

#include "analyzer/files/Import.h"
#include "analyzer/files/RecordingSources.h"
#include "analyzer/files/TextParts.h"
#include "analyzer/files/ZipLibrary.h"

namespace ruva::analyzer::files::detail {

namespace {

// Called only once ZipLibrary() has been checked (the entry points below).
const TZipLibrary& Zip() { return *ZipLibrary(); }

using text::Lower;
using text::Trim;

// Applied twice in OpenSigrokSession: to the size the zip's directory gives, and again to the
// bytes that really unpack, as the two need not agree.
constexpr std::uint64_t kMaxMetadataBytes = 1 << 20;
constexpr std::size_t kChunkBytes = 1 << 20;

// minizip's file functions over a byte source: the "file name" is the
// source. minizip reads 16 kB at a time; a larger read-ahead saves most of
// the system calls.
struct TZipFile {
  // Not owned. TSessionStream keeps the source alive for as long as the zip handle that holds this
  // struct.
  TByteSource* source;
  std::uint64_t position = 0;
  bool failed = false;
  std::vector<std::uint8_t> cache = std::vector<std::uint8_t>(1 << 20);
  // The first cached bytes of cache are the source's bytes from offset cacheAt on. With cached at
  // 0 nothing matches, so the first read fills the cache.
  std::uint64_t cacheAt = 0;
  std::size_t cached = 0;
};

voidpf ZipOpen(voidpf, const void* source, int) {
  return new TZipFile{static_cast<TByteSource*>(const_cast<void*>(source))};
}
// Copies from the cache and refills it at the current position whenever that lies outside. With a
// full 1 MiB cached from offset 0 and position 1048570, a read of 16 takes 6 bytes, refills at
// 1048576 and takes the other 10. A count below size means the source ended or failed; ZipError
// tells which.
uLong ZipRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* f = static_cast<TZipFile*>(stream);
  auto* out = static_cast<std::uint8_t*>(buf);
  uLong done = 0;
  while (done < size) {
    if (f->position >= f->cacheAt && f->position < f->cacheAt + f->cached) {
      const std::size_t from = static_cast<std::size_t>(f->position - f->cacheAt);
      const std::size_t n = std::min<std::size_t>(size - done, f->cached - from);
      std::memcpy(out + done, f->cache.data() + from, n);
      done += static_cast<uLong>(n);
      f->position += n;
      continue;
    }
    const std::int64_t n = f->source->ReadAt(f->position, f->cache.data(), f->cache.size());
    if (n < 0) {
      f->failed = true;
      break;
    }
    // Set even when nothing was read: cached is then 0, so a later read at this place asks the
    // source again instead of using old bytes.
    f->cacheAt = f->position;
    f->cached = static_cast<std::size_t>(n);
    if (n == 0) break;
  }
  return done;
}
// The archive is only read. The function table needs an entry here, and 0 bytes written reports
// failure should it ever be called.
uLong ZipWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZipTell(voidpf, voidpf stream) { return static_cast<TZipFile*>(stream)->position; }
long ZipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* f = static_cast<TZipFile*>(stream);
  const std::uint64_t size = f->source->Size();
  std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                       : origin == ZLIB_FILEFUNC_SEEK_CUR ? f->position
                                                          : size;
  // Only moves the position. The cache stays, so a seek inside the cached range costs no read; one
  // past the end shows up as a short ZipRead.
  f->position = base + offset;
  return 0;
}
int ZipClose(voidpf, voidpf stream) {
  delete static_cast<TZipFile*>(stream);
  return 0;
}
// failed is never cleared, so one read error marks the handle for the rest of its life.
int ZipError(voidpf, voidpf stream) { return static_cast<TZipFile*>(stream)->failed ? 1 : 0; }

// unzClose calls ZipClose in turn, which deletes the TZipFile.
struct TUnzCloser {
  void operator()(unzFile z) const { Zip().unzClose(z); }
};
using TUnz = std::unique_ptr<std::remove_pointer_t<unzFile>, TUnzCloser>;

// "1 MHz", "625 kHz", "500000", "62.5 Hz" in thousandths of a sample per second.
std::optional<std::uint64_t> ParseRate(std::string_view text) {
  text = Trim(text);
  std::uint64_t value = 0;
  // Needs a digit first: ".5 MHz" and "-1" are no rate. end is left at the first character not
  // taken, where the fraction or the unit starts.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc()) return std::nullopt;
  std::uint64_t fraction = 0, scale = 1;
  std::string_view rest(end, static_cast<std::size_t>(text.data() + text.size() - end));
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front()))) {
      // Nine decimal places are kept; further digits are skipped but still consumed, so that the
      // unit after them is found.
      if (scale < 1'000'000'000) {
        fraction = fraction * 10 + static_cast<std::uint64_t>(rest.front() - '0');
        scale *= 10;
      }
      rest.remove_prefix(1);
    }
  }
  // Case does not matter, and a bare number is in Hz. Any other text after the number makes the
  // whole value invalid.
  const std::string unit = Lower(Trim(rest));
  std::uint64_t mult = 1;
  if (unit == "khz")
    mult = 1'000;
  else if (unit == "mhz")
    mult = 1'000'000;
  else if (unit == "ghz")
    mult = 1'000'000'000;
  else if (!unit.empty() && unit != "hz")
    return std::nullopt;
  // Caps the whole part at 10^12 Hz (1000 for GHz), which keeps value * mult * 1000 within 10^15.
  // Dividing the limit avoids overflow in the test itself.
  if (value > 1'000'000'000'000ull / mult) return std::nullopt;
  // Whole hertz and thousandths are worked out apart. "62.5 Hz" has value 62, fraction 5 and scale
  // 10: the first part is (62 + 0) * 1000 and the second 5 * 1000 / 10 = 500, together 62500.
  const std::uint64_t milli =
      (value * mult + fraction * mult / scale) * 1000 + (fraction * mult * 1000 / scale) % 1000;
  // A rate that comes to less than 1 mHz, such as "0.0001 Hz", counts as none, since SetRate
  // divides by the rate.
  return milli == 0 ? std::nullopt : std::optional<std::uint64_t>(milli);
}

struct TSessionMeta {
  std::string captureFile;
  std::uint64_t rate = 0;  // in mHz; 0: none given
  unsigned unitSize = 1;
  std::map<unsigned, std::string> probes;  // bit index -> name
};

// Walks the text line by line and takes keys only inside the first "[device " section. Unknown
// keys and lines without "=" are passed over; a bad rate or unit size fails the session. The
// checks at the end come after the loop because unitsize may follow the probes it limits.
TResult<TSessionMeta> ParseMetadata(std::string_view text) {
  TSessionMeta meta;
  bool inDevice = false, seenDevice = false;
  std::string_view line;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    line = Trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // The first device section is the one taken.
      inDevice = !seenDevice && line.starts_with("[device ");
      seenDevice = seenDevice || inDevice;
      continue;
    }
    if (!inDevice) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key = Lower(Trim(line.substr(0, eq)));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (key == "capturefile") {
      meta.captureFile = std::string(value);
    } else if (key == "samplerate") {
      const auto rate = ParseRate(value);
      if (!rate)
        return Fail("the session's sample rate \"" + std::string(value.substr(0, 40)) +
                    "\" is not a rate");
      meta.rate = *rate;
    } else if (key == "unitsize") {
      unsigned u = 0;
      // The result code is not needed: on text that is no number, or one too large, u stays 0 and
      // the range check refuses it.
      std::from_chars(value.data(), value.data() + value.size(), u);
      if (u < 1 || u > 8)
        return Fail("the session's unit size " + std::string(value.substr(0, 20)) +
                    " is not 1..8 bytes");
      meta.unitSize = u;
    } else if (key.starts_with("probe")) {
      unsigned n = 0;
      const auto [end, ec] = std::from_chars(key.data() + 5, key.data() + key.size(), n);
      // The rest of the key must be a number from 1 to 64. Probes count from 1 and bits from 0, so
      // "probe1" names bit 0. A repeated key replaces the earlier name.
      if (ec == std::errc() && end == key.data() + key.size() && n >= 1 && n <= 64)
        meta.probes[n - 1] = std::string(value);
    }
  }
  if (!seenDevice || meta.captureFile.empty()) return Fail("the session holds no logic data");
  if (meta.probes.empty()) return Fail("the session names no logic channels");
  // Probes past the unit size (old sessions list 16 in one-byte units) carry no data.
  std::erase_if(meta.probes, [&](const auto& probe) { return probe.first >= meta.unitSize * 8; });
  if (meta.probes.empty()) return Fail("the session names no logic channels within its unit size");
  return meta;
}

class TSessionStream : public IRecordingStream {
 public:
  const TRecordingHeader& Header() const override { return m_header; }

  // Fills the buffer straight across member boundaries, so a sample may begin in one chunk member
  // and end in the next: with 2-byte units, members of 5 and 3 bytes give 4 samples. The buffer is
  // a multiple of the unit size, so bytes are left over only when the members have run out; the
  // following call then drops them and returns the empty span that means the end.
  TResult<std::span<const std::uint8_t>> Next() override {
    std::size_t have = m_carry;  // the part of a sample left from the last member
    std::memmove(m_buffer.data(), m_buffer.data() + m_carryFrom, m_carry);
    m_carry = 0;
    while (have < m_buffer.size()) {
      if (!m_open) {
        if (m_member >= m_members.size()) break;
        if (Zip().unzLocateFile(m_zip.get(), m_members[m_member].c_str(), 1) != UNZ_OK ||
            Zip().unzOpenCurrentFile(m_zip.get()) != UNZ_OK)
          return Fail("the session's " + m_members[m_member] + " cannot be unpacked");
        m_open = true;
      }
      const int n = Zip().unzReadCurrentFile(m_zip.get(), m_buffer.data() + have,
                                             static_cast<unsigned>(m_buffer.size() - have));
      if (n < 0) return Fail("the session's " + m_members[m_member] + " is damaged");
      if (n == 0) {
        // minizip compares the checksum on closing a member that was read to its end, so damage
        // that still inflates is noticed only here.
        const int closed = Zip().unzCloseCurrentFile(m_zip.get());
        m_open = false;
        if (closed != UNZ_OK) return Fail("the session's " + m_members[m_member] + " is damaged");
        ++m_member;
        continue;
      }
      have += static_cast<std::size_t>(n);
    }
    const std::size_t whole = have - have % m_header.unitSize;
    m_carry = have - whole;
    m_carryFrom = whole;
    if (whole == 0 && m_carry > 0 && m_member >= m_members.size())
      m_carry = 0;  // a torn last sample
    return std::span<const std::uint8_t>(m_buffer.data(), whole);
  }

  // Must stay declared before m_zip: members are destroyed in reverse order, and the zip handle's
  // TZipFile points at this source.
  std::unique_ptr<TByteSource> m_source;
  TUnz m_zip;
  TRecordingHeader m_header;
  std::vector<std::string> m_members;
  std::size_t m_member = 0;
  bool m_open = false;
  std::vector<std::uint8_t> m_buffer;
  std::size_t m_carry = 0, m_carryFrom = 0;
};

// A member's unpacked size as the zip's directory gives it; nullopt when absent.
std::optional<std::uint64_t> MemberSize(unzFile zip, const std::string& name) {
  if (Zip().unzLocateFile(zip, name.c_str(), 1) != UNZ_OK) return std::nullopt;
  unz_file_info64 info{};
  if (Zip().unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return std::nullopt;
  return info.uncompressed_size;
}

}  // namespace

TStreamResult OpenSigrokSession(std::unique_ptr<TByteSource> source,
                                const TRecordingOptions& options) {
  // Must come first, as Zip() dereferences the library pointer without a check.
  if (!ZipLibrary()) return Fail(kNoZipLibrary);
  auto stream = std::make_unique<TSessionStream>();
  zlib_filefunc64_def io{ZipOpen, ZipRead, ZipWrite, ZipTell, ZipSeek, ZipClose, ZipError, nullptr};
  // The source's address travels as the "file name" to ZipOpen. Moving the unique_ptr afterwards
  // leaves the object where it is, so the address stays good.
  stream->m_zip.reset(Zip().unzOpen2_64(source.get(), &io));
  stream->m_source = std::move(source);
  unzFile zip = stream->m_zip.get();
  if (!zip) return Fail("not a sigrok session: the zip file is damaged");

  const auto metaSize = MemberSize(zip, "metadata");
  if (!metaSize) return Fail("the zip file is no sigrok session: it has no metadata");
  if (*metaSize > kMaxMetadataBytes)
    return Fail("the session's metadata is too large (" + std::to_string(*metaSize) +
                " bytes, at most 1 MiB)");
  std::string metaText;
  if (Zip().unzOpenCurrentFile(zip) != UNZ_OK)
    return Fail("the session's metadata cannot be unpacked");
  char buf[16384];
  while (true) {
    const int n = Zip().unzReadCurrentFile(zip, buf, sizeof buf);
    if (n < 0) return Fail("the session's metadata is damaged");
    if (n == 0) break;
    metaText.append(buf, static_cast<std::size_t>(n));
    if (metaText.size() > kMaxMetadataBytes)
      return Fail("the session's metadata is too large (more than 1 MiB)");
  }
  if (Zip().unzCloseCurrentFile(zip) != UNZ_OK) return Fail("the session's metadata is damaged");
  auto meta = ParseMetadata(metaText);
  if (!meta) return TError{meta.Error()};
  const TSessionMeta& m = meta.Value();

  TRecordingHeader& h = stream->m_header;
  h.format = ERecordingFormat::SigrokSession;
  h.unitSize = m.unitSize;
  // The map is ordered and not empty here, so its last key is the highest bit. Probes 1 and 3
  // alone give three entries, the middle one empty.
  h.channelNames.assign(m.probes.rbegin()->first + 1, std::string());
  for (const auto& [bit, name] : m.probes)
    h.channelNames[bit] = name.empty() ? std::to_string(bit) : name;
  // The caller's rate wins over the file's. OpenSource has limited it to 10^15 Hz, so the product
  // fits. With neither, the header has no rate and ScanRecording refuses the recording.
  if (options.rateHz)
    SetRate(h, *options.rateHz * 1000);
  else if (m.rate > 0)
    SetRate(h, m.rate);

  std::uint64_t bytes = 0;
  if (const auto whole = MemberSize(zip, m.captureFile)) {
    stream->m_members.push_back(m.captureFile);
    bytes = *whole;
  } else {
    // Chunks are taken in number order from 1 up to the first one absent: with -1, -2 and -4
    // present, only two are read.
    for (int chunk = 1;; ++chunk) {
      const std::string name = m.captureFile + "-" + std::to_string(chunk);
      const auto size = MemberSize(zip, name);
      if (!size) break;
      stream->m_members.push_back(name);
      bytes += *size;
    }
  }
  if (stream->m_members.empty()) return Fail("the session holds no logic data");
  // Rounded down, as Next() drops a torn last sample too.
  h.sampleCount = bytes / m.unitSize;
  // For 3-byte units this is 1048575 bytes, so a full buffer always ends on a whole sample.
  stream->m_buffer.resize(kChunkBytes - kChunkBytes % m.unitSize);
  return std::unique_ptr<IRecordingStream>(std::move(stream));
}

}  // namespace ruva::analyzer::files::detail
