// The import's one pass over a recording: for each named channel its level
// at time 0, its first and last change and its shortest pulse, in samples,
// and the step every change lies on. Only the stream's current chunk is
// held. A channel whose shortest pulse is one sample can get no shorter:
// from then on only its last change is looked for, from the chunk's end
// backwards, so a file that changes at every sample (random data, a deflate
// bomb of alternating samples) costs little more than its unpacking.

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>

#include "analyzer/files/Import.h"

namespace ruva::analyzer::files {

namespace {

constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
constexpr __int128 kPsTimesMilliHz = 1'000'000'000'000'000;  // 1e15
constexpr std::size_t kMaxScanned = 64;                      // channels with statistics

struct TScan {
  std::array<std::uint64_t, 64> first{}, last{}, shortest{};
  std::uint64_t initial = 0;
  std::uint64_t gcd = 0;       // of all change indices (0: none yet)
  std::uint64_t count = 0;     // samples seen
  std::uint64_t tracked = 0;   // the channels' bits, packed
  std::uint64_t active = 0;    // those still looked at change by change
  std::uint64_t previous = 0;  // the last sample, packed
  TScan() {
    first.fill(kNone);
    last.fill(kNone);
    shortest.fill(kNone);
  }
  void Change(std::uint64_t changed, std::uint64_t index) {
    if (gcd != 1) gcd = std::gcd(gcd, index);
    while (changed) {
      const int b = std::countr_zero(changed);
      changed &= changed - 1;
      if (last[b] == kNone) {
        first[b] = index;
      } else {
        const std::uint64_t width = index - last[b];
        if (width < shortest[b]) {
          shortest[b] = width;
          if (width == 1) active &= ~(std::uint64_t{1} << b);
        }
      }
      last[b] = index;
    }
  }
};

// Packs a sample's bits of the scanned channels into one word.
class TPacker {
 public:
  TPacker(unsigned unitSize, const std::vector<unsigned>& bits) : m_unit(unitSize), m_bits(bits) {
    m_direct = unitSize <= 8;
    if (m_direct)
      for (std::size_t j = 0; j < bits.size(); ++j) m_directMask |= std::uint64_t{1} << bits[j];
  }
  bool Direct() const { return m_direct; }
  std::uint64_t Mask() const {
    return m_direct ? m_directMask
                    : (m_bits.size() >= 64 ? kNone : (std::uint64_t{1} << m_bits.size()) - 1);
  }
  // Direct: the sample's own bits (channel j is bit bits[j]); otherwise bit j.
  std::uint64_t operator()(const std::uint8_t* p) const {
    if (m_direct) {
      std::uint64_t v = 0;
      std::memcpy(&v, p, m_unit);  // little-endian, as the samples are
      return v;
    }
    std::uint64_t v = 0;
    for (std::size_t j = 0; j < m_bits.size(); ++j)
      v |= std::uint64_t((p[m_bits[j] / 8] >> (m_bits[j] % 8)) & 1) << j;
    return v;
  }

 private:
  unsigned m_unit;
  const std::vector<unsigned>& m_bits;
  bool m_direct;
  std::uint64_t m_directMask = 0;
};

template <class TLoad>
void ScanChunk(TScan& s, const std::uint8_t* p, std::size_t n, unsigned unit, const TLoad& load) {
  const std::uint64_t base = s.count;
  std::size_t i = 0;
  if (base == 0 && n > 0) {
    s.initial = s.previous = load(p) & s.tracked;
    i = 1;
  }
  const std::uint64_t before = s.previous;  // the sample before this chunk
  // Change by change, for the channels not yet at one-sample pulses.
  std::uint64_t active = s.active;
  std::uint64_t prev = s.previous & active;
  while (active != 0 && i < n) {
    if (unit == 1 && i + 8 <= n) {
      // Eight one-byte samples at once: each against the one before it.
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (((w ^ ((w << 8) | prev)) & (active * 0x0101010101010101ull)) == 0) {
        i += 8;
        continue;
      }
    }
    const std::size_t stop = unit == 1 ? std::min(n, i + 8) : n;
    for (; i < stop && active != 0; ++i) {
      const std::uint64_t v = load(p + i * unit) & active;
      if (v != prev) {
        s.Change(v ^ prev, base + i);
        active = s.active;
        prev = v & active;
      }
    }
  }
  // The others: their last change in this chunk, looked for from its end.
  std::uint64_t need = s.tracked & ~s.active;
  if (need && n > 0) {
    std::uint64_t after = load(p + (n - 1) * unit);
    for (std::size_t k = n; k-- > 0 && need;) {
      const std::uint64_t earlier = k > 0 ? load(p + (k - 1) * unit) : before;
      if (base + k == 0) break;
      std::uint64_t changed = (after ^ earlier) & need;
      need &= ~changed;
      while (changed) {
        const int b = std::countr_zero(changed);
        changed &= changed - 1;
        s.last[b] = std::max(s.last[b], base + k);
      }
      after = earlier;
    }
  }
  if (n > 0) s.previous = load(p + (n - 1) * unit) & s.tracked;
  s.count += n;
}

// Fast loop for one-byte samples.
void ScanBytes(TScan& s, const std::uint8_t* p, std::size_t n) {
  ScanChunk(s, p, n, 1, [](const std::uint8_t* q) { return std::uint64_t{*q}; });
}

}  // namespace

TResult<TRecording> ScanRecording(TRecording rec, IRecordingStream& stream) {
  const TRecordingHeader& h = stream.Header();
  if (!h.rateMilliHz)
    return Fail(h.format == ERecordingFormat::SigrokSession ? "the session records no sample rate"
                                                            : "the file records no sample rate");
  rec.format = h.format;
  rec.rateMilliHz = *h.rateMilliHz;
  std::vector<unsigned> bits;
  for (std::size_t i = 0; i < h.channelNames.size(); ++i)
    if (!h.channelNames[i].empty()) {
      TRecordedChannel c;
      c.name = h.channelNames[i];
      c.bit = static_cast<unsigned>(i);
      rec.channels.push_back(c);
      if (bits.size() < kMaxScanned) bits.push_back(static_cast<unsigned>(i));
    }
  if (rec.channels.empty()) return Fail("the file names no logic channels");
  const TPacker pack(h.unitSize, bits);
  TScan scan;
  scan.tracked = scan.active = pack.Mask();
  const unsigned u = h.unitSize;
  while (true) {
    auto chunk = stream.Next();
    if (!chunk) return TError{chunk.Error()};
    const auto data = chunk.Value();
    if (data.empty()) break;
    const std::size_t n = data.size() / u;
    if (u == 1)
      ScanBytes(scan, data.data(), n);
    else
      ScanChunk(scan, data.data(), n, u, pack);
    scan.count += stream.SkipRepeats(kNone - scan.count);
  }
  if (scan.count == 0)
    return Fail(h.format == ERecordingFormat::SigrokSession ? "the session holds no logic data"
                                                            : "the file holds no samples");
  rec.sampleCount = scan.count;
  // A CSV spans to its last row, which is its last sample; the others to the end of their last
  // sample.
  const std::uint64_t end = h.format == ERecordingFormat::SaleaeCsv ? scan.count - 1 : scan.count;
  const __int128 length = static_cast<__int128>(end) * kPsTimesMilliHz / rec.rateMilliHz;
  if (length > std::numeric_limits<std::int64_t>::max()) {
    const __int128 seconds = static_cast<__int128>(end) * 1000 / rec.rateMilliHz;
    return Fail("the recording is " + std::to_string(static_cast<unsigned long long>(seconds)) +
                " s long at its rate: longer than the 106 days an import can time");
  }
  rec.lengthPs = static_cast<std::int64_t>(length);
  const std::uint64_t step = scan.gcd == 0 ? 1 : scan.gcd;
  rec.stepPs = SampleTimePs(rec, 1);
  rec.gridPs = SampleTimePs(rec, step);
  for (std::size_t j = 0; j < bits.size(); ++j) {
    TRecordedChannel& c = rec.channels[j];
    const unsigned b = pack.Direct() ? c.bit : static_cast<unsigned>(j);
    c.initial = (scan.initial >> b) & 1;
    if (scan.first[b] != kNone) c.firstChangePs = SampleTimePs(rec, scan.first[b]);
    if (scan.last[b] != kNone) c.lastChangePs = SampleTimePs(rec, scan.last[b]);
    if (scan.shortest[b] != kNone) c.shortestPulsePs = SampleTimePs(rec, scan.shortest[b]);
  }
  return rec;
}

TResult<TRecording> ReadRecordingFile(const std::string& path, const TRecordingOptions& options) {
  auto opened = OpenRecording(path, options);
  if (!opened) return TError{opened.Error()};
  TRecording rec;
  rec.path = path;
  rec.options = options;
  return ScanRecording(std::move(rec), *opened.Value());
}

TResult<TRecording> ReadRecording(std::span<const std::uint8_t> bytes,
                                  const TRecordingOptions& options) {
  TRecording rec;
  rec.bytes = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  rec.options = options;
  auto opened = OpenRecordingBytes(*rec.bytes, options);
  if (!opened) return TError{opened.Error()};
  return ScanRecording(std::move(rec), *opened.Value());
}

}  // namespace ruva::analyzer::files
