// VCD and Saleae Logic CSV as streams of samples. Both are value changes in
// text: the readers keep the current value and give out the samples between
// one change and the next, never the file. A word or a line is bounded, so a
// file of one endless word (a sparse file of zeros) is refused at once.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "analyzer/files/Import.h"
#include "analyzer/files/RecordingSources.h"
#include "analyzer/files/TextParts.h"

namespace ruva::analyzer::files::detail {

namespace {

using text::Lower;
using text::Trim;

constexpr std::uint64_t kPsPerSecond = 1'000'000'000'000;
constexpr std::uint64_t kPsTimesMilliHz = 1'000'000'000'000'000;  // ps x mHz in one sample
constexpr std::size_t kMaxChannels = 1024;
constexpr std::size_t kMaxWord = 4096;
constexpr std::size_t kMaxLine = 1 << 16;
// The most samples in one chunk. With 1024 channels a sample is 128 bytes, so the buffer then
// takes 8 MB.
constexpr std::size_t kChunkSamples = 1 << 16;
// A run of one value at least this long starts a chunk of its own, one
// sample long, so that SkipRepeats can jump the rest.
constexpr std::uint64_t kLongRun = 1024;

bool IsSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
}

// The samples given out between value changes: shared by both formats.
class TRunStream : public IRecordingStream {
 public:
  const TRecordingHeader& Header() const override { return m_header; }

  // Fills the buffer from the queued run and calls Advance for another when that is used up, so
  // short runs share a chunk. An empty span means the end. The span points into m_buffer, which
  // the next call overwrites. An error from Advance takes the place of the samples gathered so far
  // in this call.
  TResult<std::span<const std::uint8_t>> Next() override {
    const unsigned u = m_header.unitSize;
    std::size_t count = 0;
    while (count < kChunkSamples) {
      if (m_repeat > 0) {
        if (m_repeat >= kLongRun && !m_runBroken) {
          // Samples of earlier runs go out first, and the next call comes back here with an empty
          // buffer. A run of 5000 then gives a chunk of 1 and leaves 4999. The caller can skip
          // these; if it does not, they follow as ordinary samples, since m_runBroken is now set.
          if (count > 0) break;
          m_runBroken = true;
          Put(count++, 1);
          break;
        }
        const std::uint64_t n = std::min<std::uint64_t>(m_repeat, kChunkSamples - count);
        Put(count, n);
        count += n;
        continue;
      }
      // Tested only after the queued run, because Advance may set m_ended and queue a last run in
      // the same call.
      if (m_ended) break;
      auto more = Advance();
      if (!more) return TError{more.Error()};
    }
    return std::span<const std::uint8_t>(m_buffer.data(), count * u);
  }

  std::uint64_t SkipRepeats(std::uint64_t max) override {
    // Only a run whose first sample went out as a chunk of its own can be skipped; inside a short
    // run the answer is 0. The result is the number of samples dropped, which may be less than
    // max.
    if (!m_runBroken) return 0;
    const std::uint64_t n = std::min(max, m_repeat);
    m_repeat -= n;
    return n;
  }

 protected:
  // Reads on until it has queued a run (StartRun) or the file ends (m_ended).
  virtual TStatus Advance() = 0;

  // Must run once the number of channels is known and before the first SetBit or Next. A sample
  // takes whole bytes: 8 channels need 1, 9 need 2. All channels start low.
  void Init(std::size_t channels) {
    m_header.unitSize = static_cast<unsigned>(std::max<std::size_t>(1, (channels + 7) / 8));
    m_value.assign(m_header.unitSize, 0);
    m_run.assign(m_header.unitSize, 0);
    m_buffer.resize(kChunkSamples * m_header.unitSize);
  }
  // Channel 0 is the lowest bit of byte 0; channel 10 is bit 2 of byte 1.
  void SetBit(std::size_t bit, bool on) {
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    if (on)
      m_value[bit / 8] |= mask;
    else
      m_value[bit / 8] &= static_cast<std::uint8_t>(~mask);
  }
  // Copies m_value, so later SetBit calls build the next value without touching samples still to
  // be given out. It also replaces the queued run, which is why Next calls Advance only when
  // m_repeat is 0.
  void StartRun(std::uint64_t samples) {
    m_run = m_value;
    m_repeat = samples;
    m_runBroken = false;
  }

  TRecordingHeader m_header;
  std::vector<std::uint8_t> m_value;  // the value being built
  bool m_ended = false;

 private:
  // The caller keeps at + n within kChunkSamples, the size of the buffer, and n within m_repeat,
  // which is unsigned and would wrap.
  void Put(std::size_t at, std::uint64_t n) {
    const unsigned u = m_header.unitSize;
    std::uint8_t* p = m_buffer.data() + at * u;
    if (u == 1)
      std::memset(p, m_run[0], n);
    else
      for (std::uint64_t i = 0; i < n; ++i) std::memcpy(p + i * u, m_run.data(), u);
    m_repeat -= n;
  }

  std::vector<std::uint8_t> m_run;  // the value of the queued run
  std::uint64_t m_repeat = 0;
  bool m_runBroken = false;
  std::vector<std::uint8_t> m_buffer;
};

// ---- VCD ------------------------------------------------------------------

std::optional<std::uint64_t> TimescalePs(const std::string& text) {
  // Blanks are dropped first, so "1 ns" and "1ns" both split into the number 1 and the unit "ns",
  // which is 1000 ps. The unit is whatever from_chars leaves after the digits.
  std::string compact;
  for (char c : text)
    if (!IsSpace(c)) compact += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(compact.data(), compact.data() + compact.size(), n);
  if (ec != std::errc() || (n != 1 && n != 10 && n != 100)) return std::nullopt;
  const std::string_view unit(end, static_cast<std::size_t>(compact.data() + compact.size() - end));
  if (unit == "s") return n * kPsPerSecond;
  if (unit == "ms") return n * 1'000'000'000;
  if (unit == "us") return n * 1'000'000;
  if (unit == "ns") return n * 1'000;
  if (unit == "ps") return n;
  return std::nullopt;  // femtoseconds too: finer than a rate we keep
}

// A variable of another type, such as real, gets no channel, and Set later ignores its changes
// because its identifier is not in m_ids.
bool IsLogicType(std::string_view type) {
  for (std::string_view t : {"wire", "reg", "logic", "bit", "tri", "supply0", "supply1", "wand",
                             "wor", "trireg", "tri0", "tri1"})
    if (type == t) return true;
  return false;
}

class TVcdStream : public TRunStream {
 public:
  // m_in reads from *m_source, so m_source must stay declared before it: members are initialised
  // in the order of their declaration.
  TVcdStream(std::unique_ptr<TByteSource> source) : m_source(std::move(source)), m_in(*m_source) {}

  // Turns the logic variables into channels, one per bit, and completes the header. It must
  // succeed before Next is called: Advance goes on reading at the word after $enddefinitions and
  // needs m_ids and the buffers that Init sets up.
  TStatus ReadDefinitions(const TRecordingOptions& options) {
    std::uint64_t scale = 1'000'000;  // 1 us when no $timescale is given
    std::vector<std::string>& names = m_header.channelNames;
    std::string_view w;
    while (true) {
      auto got = Word(w);
      if (!got) return TError{got.Error()};
      if (!got.Value()) return Fail("not a VCD file: it has no $enddefinitions");
      if (w == "$timescale") {
        auto text = UntilEnd();
        if (!text) return TError{text.Error()};
        const auto ts = TimescalePs(text.Value());
        if (!ts) return Fail("the VCD's timescale is not 1, 10 or 100 s, ms, us, ns or ps");
        scale = *ts;
      } else if (w == "$var") {
        std::vector<std::string> parts;
        auto text = UntilEnd();
        if (!text) return TError{text.Error()};
        std::string_view rest = text.Value();
        // UntilEnd joins the words by single blanks, so no part is empty. "wire 8 ! data [7:0]"
        // gives type, size, code, name and index.
        while (!rest.empty()) {
          const auto sp = rest.find(' ');
          parts.emplace_back(rest.substr(0, sp));
          rest = sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1);
        }
        if (parts.size() < 4) return Fail("the VCD has a $var without type, size, code and name");
        const std::string& type = parts[0];
        const std::string& id = parts[2];
        std::string name = parts[3];
        const std::string index = parts.size() > 4 ? parts[4] : std::string();  // [7:0]
        // Stays 0 when the size is not a number, and the variable is then skipped.
        unsigned width = 0;
        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), width);
        // A code declared again stands for the same signal, so only its first declaration gives
        // channels and a name.
        if (!IsLogicType(type) || width == 0 || width > 64 || m_ids.count(id)) continue;
        // Without a usable index the bits are numbered from width - 1 down to 0. The order of a
        // given range is kept: [0:7] makes high 0 and low 7.
        int low = 0, high = static_cast<int>(width) - 1;
        if (index.size() > 2 && index.front() == '[') {
          int a = 0, b = 0;
          const char* p = index.data() + 1;
          const char* e = index.data() + index.size();
          auto r1 = std::from_chars(p, e, a);
          if (r1.ec == std::errc() && r1.ptr < e && *r1.ptr == ':' &&
              std::from_chars(r1.ptr + 1, e, b).ec == std::errc()) {
            high = a;
            low = b;
          } else if (r1.ec == std::errc() && width == 1) {
            high = low = a;
          }
        }
        std::vector<unsigned> bits;
        // b counts from the least significant bit. For [7:0] the first channel is named [0] and
        // the last [7]; for [0:7] the numbers run down from low, so the first is [7] and the last
        // [0].
        for (unsigned b = 0; b < width; ++b) {
          if (names.size() >= kMaxChannels)
            return Fail("the VCD has more signals than can be read (1024)");
          std::string channelName = name;
          // A single bit keeps its index too: "data" with the index "[3]" becomes "data[3]".
          if (width > 1 || index.size() > 2) {
            const int i = high >= low ? low + static_cast<int>(b) : low - static_cast<int>(b);
            channelName += "[" + std::to_string(width > 1 ? i : high) + "]";
          }
          names.push_back(channelName);
          bits.push_back(static_cast<unsigned>(names.size() - 1));
        }
        m_ids.emplace(id, std::move(bits));
      } else if (w == "$enddefinitions") {
        auto end = UntilEnd();
        if (!end) return TError{end.Error()};
        if (names.empty()) return Fail("the VCD holds no 1-bit signal");
        break;
      } else if (w.starts_with("$")) {
        // Read up to its $end, so that words inside the section are not taken for keywords.
        auto skip = UntilEnd();
        if (!skip) return TError{skip.Error()};
      }
    }
    m_header.format = ERecordingFormat::Vcd;
    Init(names.size());
    // In mHz: a timescale of 1 ns gives 1e15 / 1000 = 1e12 mHz, which is 1 GHz. A rate from the
    // options replaces this figure only; one tick of the file is one sample in both cases.
    SetRate(m_header, options.rateHz ? *options.rateHz * 1000 : kPsTimesMilliHz / scale);
    if (!options.rateHz) m_header.stepPs = scale;
    return Done();
  }

 protected:
  // Applies changes to m_value until a later time stamp closes the span before it. If "!" is a
  // 1-bit signal, "#0 1! #5 0! #8" gives 5 high samples and 3 low ones; without the "#8" the low
  // value gets one sample at the end of the file.
  TStatus Advance() override {
    std::string_view w;
    while (true) {
      auto got = Word(w);
      if (!got) return TError{got.Error()};
      if (!got.Value()) {
        m_ended = true;
        // A value set at the last time stamp is a sample; a bare last stamp only ends the samples
        // before it.
        if (m_setAtNow || (m_started && !m_gaveAny)) {
          // The second condition covers a file with one time stamp and no change to a known
          // signal: it still gives one sample, all low.
          m_gaveAny = true;
          StartRun(1);
        }
        return Done();
      }
      const char c = w.front();
      if (c == '#') {
        std::uint64_t t = 0;
        const auto [end, ec] = std::from_chars(w.data() + 1, w.data() + w.size(), t);
        if (ec != std::errc() || end != w.data() + w.size() ||
            t > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
          return Fail("the VCD has a broken time stamp \"" + std::string(w.substr(0, 40)) + "\"");
        // Samples begin at the first time stamp, so a file that starts with #100 has none for the
        // time before it. If a known signal was set earlier, m_started is already true and the
        // samples count from 0.
        if (!m_started) {
          m_started = true;
          m_now = t;
          continue;
        }
        if (t < m_now) return Fail("the VCD's time runs backwards at #" + std::to_string(t));
        // A repeated time stamp closes nothing: the changes after it join those already made at
        // this time.
        if (t == m_now) continue;
        // The changes at t are read only on the next call, so m_value still holds what was valid
        // from m_now up to t.
        StartRun(t - m_now);
        m_gaveAny = true;
        m_now = t;
        m_setAtNow = false;
        return Done();
      }
      // These words only frame value changes. They are passed over singly, and the changes between
      // them are read as usual.
      if (w == "$dumpvars" || w == "$dumpon" || w == "$dumpoff" || w == "$dumpall" || w == "$end")
        continue;
      if (w == "$comment") {
        auto skip = UntilEnd();
        if (!skip) return TError{skip.Error()};
        continue;
      }
      if (c == 'b' || c == 'B') {
        // Copied, because reading the identifier ends the life of w. The member keeps its memory
        // from one change to the next.
        m_vector.assign(w.substr(1));
        std::string_view id;
        auto more = Word(id);
        if (!more) return TError{more.Error()};
        if (!more.Value()) continue;
        Set(id, m_vector);
      } else if (c == 'r' || c == 'R') {
        // The identifier must be read although it is not used: one such as "#5" would otherwise be
        // taken for a time stamp.
        std::string_view id;
        auto more = Word(id);  // a real value: not a logic signal
        if (!more) return TError{more.Error()};
      } else if (c == '0' || c == '1' || c == 'x' || c == 'X' || c == 'z' || c == 'Z') {
        // A scalar change is a single word: in "1!" the value is 1 and the identifier is "!".
        const char v[1] = {c};
        Set(w.substr(1), std::string_view(v, 1));
      } else {
        // Unprintable characters are shown as '?', so that binary data does not put control
        // characters into the message.
        std::string shown;
        for (char ch : w.substr(0, 40))
          shown += std::isprint(static_cast<unsigned char>(ch)) ? ch : '?';
        return Fail("the VCD has a value change that cannot be read: \"" + shown + "\"");
      }
    }
  }

 private:
  // The next word, valid until the next call; false at the end of the file.
  TResult<bool> Word(std::string_view& word) {
    while (true) {
      // One character more than is allowed, so that a word of exactly 4096 characters can be told
      // from a longer one.
      auto got = m_in.Peek(kMaxWord + 1);
      if (!got) return TError{got.Error()};
      const std::span<const char> s = got.Value();
      if (s.empty()) return false;
      std::size_t i = 0;
      while (i < s.size() && IsSpace(s[i])) ++i;
      if (i == s.size()) {
        m_in.Take(i);
        continue;
      }
      if (i > 0) {
        m_in.Take(i);
        continue;  // peek again so that the whole word is in the buffer
      }
      std::size_t e = 0;
      while (e < s.size() && !IsSpace(s[e])) ++e;
      if (e > kMaxWord)
        return Fail("the VCD has a word longer than 4096 characters: it is no VCD text");
      word = std::string_view(s.data(), e);
      m_in.Take(e);
      return true;
    }
  }
  // The words up to "$end", joined by single blanks.
  TResult<std::string> UntilEnd() {
    std::string out;
    std::string_view w;
    while (true) {
      auto got = Word(w);
      if (!got) return TError{got.Error()};
      if (!got.Value() || w == "$end") return out;
      if (out.size() > kMaxLine) return Fail("the VCD has a $ section longer than 64 kB");
      out += (out.empty() ? "" : " ") + std::string(w);
    }
  }
  // Scalar and vector changes both end here. An unknown identifier, such as that of a skipped
  // variable, returns before m_started or m_setAtNow is touched, so it does not add samples.
  void Set(std::string_view id, std::string_view value) {
    m_key.assign(id);
    const auto v = m_ids.find(m_key);
    if (v == m_ids.end()) return;
    if (!m_started) m_started = true;  // values before any time stamp hold from time 0
    // A vector value is MSB first and padded on the left: with 0, or with
    // x/z when it starts with one of them. x and z read as low.
    const char pad =
        !value.empty() && (value[0] == 'x' || value[0] == 'X' || value[0] == 'z' || value[0] == 'Z')
            ? value[0]
            : '0';
    const std::vector<unsigned>& bits = v->second;
    // The text is read from its right end, as bits start with the least significant one. "10" on a
    // 4-bit variable gives 0, 1 and two pads, so 0010. Digits beyond the width are ignored.
    for (std::size_t b = 0; b < bits.size(); ++b) {
      const char c = b < value.size() ? value[value.size() - 1 - b] : pad;
      SetBit(bits[b], c == '1');
    }
    m_setAtNow = true;
  }

  std::unique_ptr<TByteSource> m_source;
  TSequentialReader m_in;
  std::unordered_map<std::string, std::vector<unsigned>>
      m_ids;  // identifier code -> bits, LSB first
  std::string m_key, m_vector;
  std::uint64_t m_now = 0;  // the time stamp of the value being built
  // m_setAtNow tells that a known signal was set since the last new time stamp, m_gaveAny that a
  // run has been queued. Together they decide whether the end of the file adds a sample.
  bool m_started = false, m_setAtNow = false, m_gaveAny = false;
};

// ---- CSV ------------------------------------------------------------------

// Into `cells`, which a reader keeps from row to row: a row allocates nothing.
void SplitCsv(std::string_view line, std::vector<std::string_view>& cells) {
  // The cells are views into the line and live only as long as its text. "0, 1," gives three
  // cells, the last one empty, and an empty line gives one.
  cells.clear();
  while (true) {
    const auto comma = line.find(',');
    std::string_view cell = Trim(line.substr(0, comma));
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
      cell = cell.substr(1, cell.size() - 2);
    cells.push_back(cell);
    if (comma == std::string_view::npos) break;
    line = line.substr(comma + 1);
  }
}

// Decimal text ("-0.000012500", "1.5e-06") times 10^scaleExp, as an integer
// (picoseconds from seconds: 12); nullopt beyond 64 bits.
std::optional<std::int64_t> DecimalScaled(std::string_view text, int scaleExp) {
  // "1.5e-06" with scaleExp 12 gives the value 15, pointShift -1 and exponent -6. Their sum of 5
  // makes it 1500000 ps. Integers are used throughout, so no binary fraction is rounded on the
  // way.
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const auto e = text.find_first_of("eE");
  int exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view ex = text.substr(e + 1);
    // from_chars accepts a minus sign but no plus.
    if (!ex.empty() && ex.front() == '+') ex.remove_prefix(1);
    const auto [end, ec] = std::from_chars(ex.data(), ex.data() + ex.size(), exponent);
    if (ec != std::errc() || end != ex.data() + ex.size() || exponent < -30 || exponent > 20)
      return std::nullopt;
    text = text.substr(0, e);
  }
  int pointShift = 0;
  bool point = false, any = false;
  __int128 value = 0;
  constexpr __int128 kLimit = __int128{1} << 100;
  int dropped = 0;  // digits past what 100 bits hold, before the point: too large
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      any = true;
      // Below 2^100 one more factor of ten still fits in 128 bits. Beyond it, digits after the
      // point only add precision and are dropped, while digits before it make the number too
      // large.
      if (value < kLimit) {
        value = value * 10 + (c - '0');
        if (point) --pointShift;
      } else if (!point) {
        ++dropped;
      }
    } else {
      return std::nullopt;
    }
  }
  if (!any || dropped > 0) return std::nullopt;
  for (int shift = pointShift + scaleExp + exponent; shift != 0; shift += shift > 0 ? -1 : 1) {
    if (shift > 0) {
      value *= 10;
      if (value > kLimit) return std::nullopt;
    } else {
      // Cuts off what is smaller than one unit. The sign is put back last, so negative values are
      // cut towards zero as well.
      value /= 10;
    }
  }
  if (value > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

class TCsvStream : public TRunStream {
 public:
  TCsvStream(std::unique_ptr<TByteSource> source, bool ruvaForm)
      : m_source(std::move(source)), m_in(*m_source, 1 << 20), m_ruva(ruvaForm) {}

  // Reads the header, then the whole file once to check it and find its step.
  TStatus Prepare(const TRecordingOptions& options) {
    auto header = HeaderLine();
    if (!header) return TError{header.Error()};
    std::int64_t first = 0;
    std::uint64_t gcd = 0;
    bool any = false;
    while (true) {
      std::int64_t t = 0;
      auto row = Row(t);
      if (!row) return TError{row.Error()};
      if (!row.Value()) break;
      if (!any) first = t;
      any = true;
      // Row has made sure that times do not fall, so d is not negative. It needs 128 bits because
      // the first time may be far below zero. The limit of 2^63 ps is about 106 days.
      const __int128 d = static_cast<__int128>(t) - first;
      if (d > std::numeric_limits<std::int64_t>::max())
        return Fail("the CSV's times span more than 106 days (line " + std::to_string(m_line) +
                    ")");
      // Rows at 0, 3 and 5 us give the offsets 0, 3000000 and 5000000 and so a step of 1000000 ps,
      // on which each of them falls exactly.
      gcd = std::gcd(gcd, static_cast<std::uint64_t>(d));
    }
    if (!any) return Fail("the CSV holds no samples");
    m_header.format = ERecordingFormat::SaleaeCsv;
    if (options.rateHz) {
      SetRate(m_header, *options.rateHz * 1000);
      m_rateHz = *options.rateHz;
    } else {
      // The gcd is 0 when all rows have the same time, and the step is then 1 us. A finer gcd than
      // 1 ns is raised to 1 ns, and Advance rounds the times up to that grid.
      m_stepPs = gcd == 0 ? 1'000'000 : std::max<std::uint64_t>(gcd, 1000);
      SetRate(m_header, kPsTimesMilliHz / m_stepPs);  // rounded down below the mHz: shown, not used
      m_header.stepPs = m_stepPs;
    }
    // Back to the first row for the samples.
    m_in.Rewind();
    m_line = 0;
    // Otherwise the first row would be compared with the last time of the checking pass and
    // refused as running backwards.
    m_anyRow = false;
    auto again = HeaderLine();
    if (!again) return TError{again.Error()};
    return Done();
  }

 protected:
  // A row's values hold until the next row's sample, so a run can be queued only when that row has
  // been read. Rows at 0, 3 and 5 us with a step of 1 us give runs of 3, 2 and 1 samples.
  TStatus Advance() override {
    std::int64_t t = 0;
    while (true) {
      auto row = Row(t);
      if (!row) return TError{row.Error()};
      if (!row.Value()) {
        m_ended = true;
        if (m_started) StartRun(1);  // the last row's values: one sample
        return Done();
      }
      if (!m_started) {
        m_started = true;
        // The first row is sample 0 whatever its time, so a recording may start at a negative
        // time.
        m_first = t;
        m_now = 0;
        ApplyRow();
        continue;
      }
      // The first sample at or after the row's time.
      const __int128 d = static_cast<__int128>(t) - m_first;
      // Rounded up: at 1 MHz a row at 1500000 ps gets index 2, and sample 1 keeps the earlier
      // values. m_rateHz stays 0 when no rate was given, and the step is used instead.
      const __int128 index = m_rateHz ? (d * m_rateHz + kPsPerSecond - 1) / kPsPerSecond
                                      : (d + m_stepPs - 1) / m_stepPs;
      if (index > std::numeric_limits<std::int64_t>::max())
        return Fail("the CSV is too long at its sample rate (line " + std::to_string(m_line) + ")");
      const auto at = static_cast<std::uint64_t>(index);
      if (at > m_now) {
        // Queued before the row is applied; the other way round, the samples before the row's time
        // would show its values.
        StartRun(at - m_now);
        m_now = at;
        ApplyRow();
        return Done();
      }
      ApplyRow();  // within the same sample: the later row holds
    }
  }

 private:
  // The line is a view into the reader's buffer and must be used up before the next call. False
  // means the end of the file; an empty line gives true.
  TResult<bool> Line(std::string_view& line) {
    auto got = m_in.Peek(kMaxLine + 1);
    if (!got) return TError{got.Error()};
    const std::span<const char> s = got.Value();
    if (s.empty()) return false;
    ++m_line;
    const std::string_view all(s.data(), s.size());
    const auto nl = all.find('\n');
    if (nl == std::string_view::npos && s.size() > kMaxLine)
      return Fail("the CSV's line " + std::to_string(m_line) + " is longer than 64 kB");
    line = all.substr(0, nl);
    // The last line may lack its newline and then takes all that is left.
    m_in.Take(nl == std::string_view::npos ? s.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

  TStatus HeaderLine() {
    std::string_view line;
    auto got = Line(line);
    if (!got) return TError{got.Error()};
    if (!got.Value()) return Fail("not a Saleae CSV file: it is empty");
    // A UTF-8 byte order mark would otherwise stick to the first cell and hide the word "time"
    // there.
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    std::vector<std::string_view> cells;
    SplitCsv(line, cells);
    m_timeColumn = m_ruva ? 1 : 0;
    if (cells.size() < m_timeColumn + 2 || !Lower(cells[m_timeColumn]).starts_with("time"))
      return Fail("not a Saleae CSV file: the first column is not the time");
    if (cells.size() - m_timeColumn - 1 > kMaxChannels)
      return Fail("the CSV has more channels than can be read (1024)");
    // Prepare calls this twice. The second pass finds the names in place and must neither add them
    // again nor reset the buffers.
    if (m_header.channelNames.empty()) {
      for (std::size_t i = m_timeColumn + 1; i < cells.size(); ++i)
        m_header.channelNames.emplace_back(cells[i]);
      Init(m_header.channelNames.size());
    }
    m_columns = cells.size();
    return Done();
  }

  // The next row's time in ps, its values kept in m_cells; false at the end.
  TResult<bool> Row(std::int64_t& t) {
    std::string_view line;
    while (true) {
      auto got = Line(line);
      if (!got) return TError{got.Error()};
      if (!got.Value()) return false;
      if (!Trim(line).empty()) break;
    }
    SplitCsv(line, m_cells);
    // Ours writes microseconds, Saleae's seconds.
    const auto time = m_cells.size() > m_timeColumn
                          ? DecimalScaled(m_cells[m_timeColumn], m_ruva ? 6 : 12)
                          : std::nullopt;
    if (!time || m_cells.size() != m_columns)
      return Fail("the CSV's line " + std::to_string(m_line) + " is not a time and " +
                  std::to_string(m_columns - m_timeColumn - 1) + " values");
    // Equal times are allowed. m_anyRow exempts the first row, whose time may be negative while
    // m_last is still 0.
    if (m_anyRow && *time < m_last)
      return Fail("the CSV's time runs backwards at line " + std::to_string(m_line));
    for (std::size_t c = m_timeColumn + 1; c < m_cells.size(); ++c)
      if (m_cells[c] != "0" && m_cells[c] != "1")
        return Fail("the CSV's line " + std::to_string(m_line) + " has a value other than 0 or 1");
    m_anyRow = true;
    m_last = *time;
    t = *time;
    return true;
  }

  // m_cells holds views into the last line read, so this must run before the next call of Row.
  void ApplyRow() {
    for (std::size_t c = m_timeColumn + 1; c < m_cells.size(); ++c)
      SetBit(c - m_timeColumn - 1, m_cells[c] == "1");
  }

  std::unique_ptr<TByteSource> m_source;
  TSequentialReader m_in;
  bool m_ruva;
  std::size_t m_timeColumn = 0, m_columns = 0, m_line = 0;
  std::vector<std::string_view> m_cells;
  bool m_anyRow = false, m_started = false;
  std::int64_t m_last = 0, m_first = 0;
  std::uint64_t m_now = 0, m_stepPs = 0, m_rateHz = 0;
};

}  // namespace

// The definitions are read here, so a stream that is handed out has its header complete. The
// stream takes over the source.
TStreamResult OpenVcd(std::unique_ptr<TByteSource> source, const TRecordingOptions& options) {
  auto stream = std::make_unique<TVcdStream>(std::move(source));
  if (auto ok = stream->ReadDefinitions(options); !ok) return TError{ok.Error()};
  return std::unique_ptr<IRecordingStream>(std::move(stream));
}

// Prepare has gone through all rows by the time this returns, so a malformed one is reported
// before the first sample is asked for.
TStreamResult OpenCsv(std::unique_ptr<TByteSource> source, const TRecordingOptions& options,
                      bool ruvaForm) {
  auto stream = std::make_unique<TCsvStream>(std::move(source), ruvaForm);
  if (auto ok = stream->Prepare(options); !ok) return TError{ok.Error()};
  return std::unique_ptr<IRecordingStream>(std::move(stream));
}

}  // namespace ruva::analyzer::files::detail
