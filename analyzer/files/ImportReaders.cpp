// The three readers behind ReadRecording. Each turns its file into levels at
// time 0 and change times in picoseconds; none trusts a count or size in the
// file beyond what the file really holds.

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <map>
#include <memory>

#include "analyzer/files/Import.h"
#include "analyzer/files/TextParts.h"

namespace ruva::analyzer::files {

namespace {

constexpr std::int64_t kPsPerSecond = 1'000'000'000'000;
// Limits the channels built from VCD variables and CSV columns. Sessions do not need it, as their
// probe numbers stop at 64.
constexpr std::size_t kMaxChannels = 1024;

using text::Lower;
using text::Trim;

// Splits off the next line (without CR LF).
bool NextLine(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  const auto nl = text.find('\n');
  line = text.substr(0, nl);
  // A last line without a newline is still returned; the text is then empty and the next call
  // gives false.
  text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

// Adds a level at time t to a channel being built in time order.
void Record(TRecordedChannel& c, bool& level, bool& started, std::int64_t t, bool value) {
  // The first value becomes the level at time 0 whatever t is, so a channel whose first value
  // comes late is taken to have held it from the start.
  if (!started) {
    c.initial = level = value;
    started = true;
    return;
  }
  // Repeated values are dropped, so each entry in changes is a real flip. ImportSamples depends on
  // this, as it finds the level by counting entries.
  if (value == level) return;
  if (t <= 0 || (!c.changes.empty() && t <= c.changes.back())) {
    // Two values at one time: the later one holds from there.
    if (c.changes.empty()) {
      // Nothing has flipped yet, so replacing the starting level is enough, and changes keeps only
      // times above 0.
      c.initial = value;
    } else {
      // The earlier change at this time had flipped the level away from value, so removing it
      // brings value back. Low, then high at 40 and low again at 40 leaves no change at 40.
      c.changes.pop_back();
    }
    level = value;
    return;
  }
  c.changes.push_back(t);
  level = value;
}

// ---- sigrok session -------------------------------------------------------

struct TZipCloser {
  // zip_discard closes the archive without writing anything back and releases the source the
  // archive took over.
  void operator()(zip_t* z) const { zip_discard(z); }
};

// Index 0 carries the data and index 1 the message. Both are strings, so the alternative has to be
// named by index, and callers test index() instead of the type. missing is set only when the
// member is not found or has no known size, which lets ReadLogic tell an absent member from a
// damaged one.
std::variant<std::string, std::string> ReadMember(zip_t* zip, const std::string& name, std::uint64_t limit,
                                                  bool* missing = nullptr) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    if (missing) *missing = true;
    return std::variant<std::string, std::string>(std::in_place_index<1>, "the session has no " + name);
  }
  // Tested before the string is allocated, because the size is only what the archive states and a
  // small file can state a huge one.
  if (st.size > limit)
    return std::variant<std::string, std::string>(std::in_place_index<1>, name + " is too large to import");
  zip_file_t* f = zip_fopen(zip, name.c_str(), 0);
  if (!f) return std::variant<std::string, std::string>(std::in_place_index<1>, "cannot unpack " + name);
  std::string data(static_cast<std::size_t>(st.size), '\0');
  const zip_int64_t n = data.empty() ? 0 : zip_fread(f, data.data(), data.size());
  zip_fclose(f);
  // Fewer bytes than stated count as damage too; otherwise the zeros the string was filled with
  // would pass for samples.
  if (n < 0 || static_cast<std::uint64_t>(n) != st.size)
    return std::variant<std::string, std::string>(std::in_place_index<1>, name + " is damaged");
  return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(data));
}

// "1 MHz", "625 kHz", "500000", "62.5 Hz" in thousandths of a sample per second.
std::optional<std::uint64_t> ParseRate(std::string_view text) {
  text = Trim(text);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || value == 0) return std::nullopt;
  std::uint64_t fraction = 0, scale = 1;
  std::string_view rest(end, static_cast<std::size_t>(text.data() + text.size() - end));
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front())) && scale < 1'000'000'000) {
      fraction = fraction * 10 + static_cast<std::uint64_t>(rest.front() - '0');
      scale *= 10;
      rest.remove_prefix(1);
    }
  }
  const std::string unit = Lower(Trim(rest));
  std::uint64_t mult = 1;
  if (unit == "khz") mult = 1'000;
  else if (unit == "mhz") mult = 1'000'000;
  else if (unit == "ghz") mult = 1'000'000'000;
  else if (!unit.empty() && unit != "hz") return std::nullopt;
  // Dividing the limit keeps the test itself from overflowing. With MHz the largest whole part is
  // 1,000,000.
  if (value > 1'000'000'000'000ull / mult) return std::nullopt;
  // Whole samples per second come first, then the thousandths left over from the fraction. "62.5
  // Hz" has value 62, fraction 5 and scale 10: (62 + 0) x 1000 + 500 = 62,500.
  const std::uint64_t milli = (value * mult + fraction * mult / scale) * 1000 + (fraction * mult * 1000 / scale) % 1000;
  return milli == 0 ? std::nullopt : std::optional<std::uint64_t>(milli);
}

struct TSessionMeta {
  std::string captureFile;
  std::uint64_t rate = 0;  // in mHz
  unsigned unitSize = 1;
  // Sorted by bit, so channels come out in probe order whatever the order of the metadata lines.
  std::map<unsigned, std::string> probes;  // bit index -> name
};

// Keys may come in any order, so checks that involve several of them, such as probe numbers
// against the unit size, wait until the whole text is read. A wrong rate or unit size ends the
// reading at once.
std::variant<TSessionMeta, std::string> ParseMetadata(std::string_view text) {
  TSessionMeta meta;
  bool inDevice = false, seenDevice = false;
  std::string_view line;
  while (NextLine(text, line)) {
    line = Trim(line);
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
      if (!rate) return "the session's sample rate \"" + std::string(value) + "\" is not a rate";
      meta.rate = *rate;
    } else if (key == "unitsize") {
      unsigned u = 0;
      std::from_chars(value.data(), value.data() + value.size(), u);
      if (u < 1 || u > 8) return "the session's unit size " + std::string(value) + " is not 1..8 bytes";
      meta.unitSize = u;
    } else if (key.starts_with("probe")) {
      unsigned n = 0;
      const auto [end, ec] = std::from_chars(key.data() + 5, key.data() + key.size(), n);
      // probe1 is bit 0. The rest of the key must be a number throughout, so a key such as
      // "probes" is ignored. 64 is the number of bits in the largest unit, 8 bytes.
      if (ec == std::errc() && end == key.data() + key.size() && n >= 1 && n <= 64)
        meta.probes[n - 1] = std::string(value);
    }
  }
  if (!seenDevice || meta.captureFile.empty()) return std::string("the session holds no logic data");
  // ReadSigrokSession divides by the rate, so 0 must not get past this point.
  if (meta.rate == 0) return std::string("the session records no sample rate");
  if (meta.probes.empty()) return std::string("the session names no logic channels");
  // A unit size of 1 has bits 0..7, so probe9, which is bit 8, is refused.
  for (const auto& [bit, name] : meta.probes)
    if (bit >= meta.unitSize * 8) return "channel " + name + " lies outside the session's unit size";
  return meta;
}

// The logic data: one member "logic-1" or chunks "logic-1-1", "logic-1-2"...
std::variant<std::string, std::string> ReadLogic(zip_t* zip, const std::string& base) {
  bool missing = false;
  auto whole = ReadMember(zip, base, kMaxRecordingBytes, &missing);
  // Only an absent member leads on to the chunks. A damaged or oversized one is returned with its
  // own message.
  if (whole.index() == 0 || !missing) return whole;
  std::string data;
  for (int chunk = 1;; ++chunk) {
    bool gone = false;
    // The limit shrinks by what has been joined already, so the chunks together stay within
    // kMaxRecordingBytes.
    auto part = ReadMember(zip, base + "-" + std::to_string(chunk), kMaxRecordingBytes - data.size(), &gone);
    // The first number not found ends the list, so chunks behind a gap in the numbering are not
    // read.
    if (gone) break;
    if (part.index() == 1) return part;
    data += std::get<0>(part);
  }
  if (data.empty())
    return std::variant<std::string, std::string>(std::in_place_index<1>, "the session holds no logic data");
  return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(data));
}

}  // namespace

std::variant<TRecording, std::string> ReadSigrokSession(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. The archive reads straight from the caller's bytes,
  // which must therefore stay valid until zip is destroyed when this function returns.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) return std::string("not a sigrok session: cannot read it as a zip file");
  std::unique_ptr<zip_t, TZipCloser> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  zip_error_fini(&error);
  if (!zip) {
    // After a failed open the source still belongs to this function. After a successful one the
    // archive owns it, so it may be freed by hand on this path only.
    zip_source_free(source);
    return std::string("not a sigrok session: the zip file is damaged");
  }
  auto metaText = ReadMember(zip.get(), "metadata", 1 << 20);
  if (metaText.index() == 1) return std::string("the zip file is no sigrok session: it has no metadata");
  auto meta = ParseMetadata(std::get<0>(metaText));
  if (const auto* why = std::get_if<std::string>(&meta)) return *why;
  const TSessionMeta& m = std::get<TSessionMeta>(meta);
  auto logic = ReadLogic(zip.get(), m.captureFile);
  if (logic.index() == 1) return std::get<1>(logic);
  const std::string& data = std::get<0>(logic);

  TRecording rec;
  rec.format = ERecordingFormat::SigrokSession;
  // Counts whole units; leftover bytes that do not fill one are ignored, which keeps unitAt inside
  // the data for every i below count.
  const std::uint64_t count = data.size() / m.unitSize;
  if (count == 0) return std::string("the session holds no logic data");
  auto timeOf = [&](std::uint64_t i) {
    // Worked out from the index each time, so rounding does not add up. 1 MHz is 10^9 mHz, and
    // sample 3 gives 3 x 10^12 x 1000 / 10^9 = 3,000,000 ps. The product needs 128 bits, as i x
    // 10^15 leaves the signed 64-bit range from i = 9224.
    return static_cast<std::int64_t>(static_cast<__int128>(i) * kPsPerSecond * 1000 / m.rate);
  };
  rec.stepPs = timeOf(1);
  // Uses count, not count - 1, so the last sample's own period belongs to the length.
  rec.lengthPs = timeOf(count);
  std::vector<unsigned> bits;
  std::uint64_t used = 0;
  for (const auto& [bit, name] : m.probes) {
    rec.channels.push_back({name, false, {}});
    bits.push_back(bit);
    used |= std::uint64_t{1} << bit;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  auto unitAt = [&](std::uint64_t i) {
    std::uint64_t v = 0;
    // Units are put together low byte first, so bit 8 is the lowest bit of the second byte.
    for (unsigned b = 0; b < m.unitSize; ++b) v |= std::uint64_t{p[i * m.unitSize + b]} << (8 * b);
    // Bits without a probe are masked off. Activity on unnamed lines then looks like no change,
    // and the loop below skips the sample at once.
    return v & used;
  };
  std::uint64_t previous = unitAt(0);
  for (std::size_t c = 0; c < bits.size(); ++c) rec.channels[c].initial = (previous >> bits[c]) & 1;
  for (std::uint64_t i = 1; i < count; ++i) {
    const std::uint64_t now = unitAt(i);
    if (now == previous) continue;
    // The set bits are the channels that flipped. Storing the time alone is enough, since the new
    // level follows from initial and the number of changes.
    const std::uint64_t changed = now ^ previous;
    for (std::size_t c = 0; c < bits.size(); ++c)
      if ((changed >> bits[c]) & 1) rec.channels[c].changes.push_back(timeOf(i));
    previous = now;
  }
  return rec;
}

// ---- VCD ------------------------------------------------------------------

namespace {

// Splits VCD text into white-space separated words.
class TWords {
 public:
  explicit TWords(std::string_view text) : m_text(text) {}
  // Returns false at the end of the text and leaves word as it was. Words are views into the text
  // given to the constructor, which must outlive them.
  bool Next(std::string_view& word) {
    while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
    if (m_pos >= m_text.size()) return false;
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
    word = m_text.substr(start, m_pos - start);
    return true;
  }
  // The words up to "$end", joined by single blanks.
  std::string UntilEnd() {
    // The closing $end is consumed but not returned. If the text stops early, the words found so
    // far are the result.
    std::string out;
    std::string_view w;
    while (Next(w) && w != "$end") out += (out.empty() ? "" : " ") + std::string(w);
    return out;
  }

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
};

std::optional<std::int64_t> TimescalePs(std::string text) {
  std::string compact;
  // Blanks are dropped so that "10 us" and "10us" read alike; both give 10 x 1,000,000 =
  // 10,000,000 ps.
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) compact += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(compact.data(), compact.data() + compact.size(), n);
  if (ec != std::errc() || (n != 1 && n != 10 && n != 100)) return std::nullopt;
  const std::string unit(end, static_cast<const char*>(compact.data() + compact.size()));
  const std::map<std::string, std::int64_t> units{{"s", kPsPerSecond}, {"ms", 1'000'000'000}, {"us", 1'000'000},
                                                  {"ns", 1'000},       {"ps", 1}};
  const auto u = units.find(unit);
  if (u == units.end()) return std::nullopt;  // femtoseconds too: finer than we keep
  return n * u->second;
}

// Ties one bit of a variable to its recording channel and keeps the state that Record carries from
// one value to the next.
struct TVcdBit {
  std::size_t channel;
  bool level = false;
  bool started = false;
};

}  // namespace

// Reads the words once, in two phases. Up to $enddefinitions the $var entries build vars and the
// channels; after that, time stamps move now and values go through set into Record. Times are
// stored relative to first, so a file whose values begin after #5000 still starts at time 0.
std::variant<TRecording, std::string> ReadVcd(std::string_view text) {
  TRecording rec;
  rec.format = ERecordingFormat::Vcd;
  std::int64_t scale = 1'000'000;  // 1 us when no $timescale is given
  // Identifier code -> the channels of its bits, least significant first.
  std::map<std::string, std::vector<TVcdBit>, std::less<>> vars;
  TWords words(text);
  std::string_view w;
  bool definitions = true;
  // first stays -1 until a time stamp or the value of a known variable fixes the origin.
  std::int64_t now = 0, first = -1;
  bool anyTime = false;

  auto set = [&](std::string_view id, std::string_view value) {
    // Codes without an entry belong to variables passed over in the definitions, such as reals, so
    // their values are dropped.
    const auto v = vars.find(id);
    if (v == vars.end()) return;
    if (first < 0) first = 0;  // values before any time stamp hold from time 0
    std::vector<TVcdBit>& bits = v->second;
    // A vector value is MSB first and padded on the left: with 0, or with
    // x/z when it starts with one of them.
    const char pad = !value.empty() && (value[0] == 'x' || value[0] == 'X' || value[0] == 'z' || value[0] == 'Z')
                         ? value[0]
                         : '0';
    // For a four-bit variable "10" gives 0, 1, 0, 0 from the lowest bit up, and "x1" gives 1, x,
    // x, x. x and z are not '1', so Record gets them as low.
    for (std::size_t b = 0; b < bits.size(); ++b) {
      const char c = b < value.size() ? value[value.size() - 1 - b] : pad;
      TVcdBit& bit = bits[b];
      Record(rec.channels[bit.channel], bit.level, bit.started, now - (first < 0 ? 0 : first), c == '1');
    }
  };

  while (words.Next(w)) {
    if (definitions) {
      if (w == "$timescale") {
        const auto ts = TimescalePs(words.UntilEnd());
        if (!ts) return std::string("the VCD's timescale is not 1, 10 or 100 s, ms, us, ns or ps");
        scale = *ts;
      } else if (w == "$var") {
        std::string_view type, size, id, name;
        if (!words.Next(type) || !words.Next(size) || !words.Next(id) || !words.Next(name))
          return std::string("the VCD ends inside a $var");
        std::string rest = words.UntilEnd();  // an index such as [7:0]
        unsigned width = 0;
        std::from_chars(size.data(), size.data() + size.size(), width);
        const bool logic = type == "wire" || type == "reg" || type == "logic" || type == "bit" ||
                           type == "tri" || type == "supply0" || type == "supply1" || type == "wand" ||
                           type == "wor" || type == "trireg" || type == "tri0" || type == "tri1";
        // The entry has been read through its $end by now, so skipping it keeps the words in step.
        // When a code is declared again, the first declaration keeps the channel and its name.
        if (!logic || width == 0 || width > 64 || vars.count(id)) continue;
        int low = 0, high = static_cast<int>(width) - 1;
        if (rest.size() > 2 && rest.front() == '[') {
          int a = 0, b = 0;
          const char* p = rest.data() + 1;
          const char* e = rest.data() + rest.size();
          auto r1 = std::from_chars(p, e, a);
          if (r1.ec == std::errc() && r1.ptr < e && *r1.ptr == ':' &&
              std::from_chars(r1.ptr + 1, e, b).ec == std::errc()) {
            high = a;
            low = b;
          } else if (r1.ec == std::errc() && width == 1) {
            // A lone index such as [3] names the one bit of a 1-bit variable.
            high = low = a;
          }
        }
        std::vector<TVcdBit> bits;
        for (unsigned b = 0; b < width; ++b) {
          if (rec.channels.size() >= kMaxChannels) return std::string("the VCD has more signals than can be imported");
          std::string channelName(name);
          if (width > 1 || rest.size() > 2) {
            // Bit 0 is the right end of the range. [7:0] counts up from 0 and [0:7] counts down
            // from 7, so b = 2 is named 2 in the first and 5 in the second.
            const int index = high >= low ? low + static_cast<int>(b) : low - static_cast<int>(b);
            channelName += "[" + std::to_string(width > 1 ? index : high) + "]";
          }
          rec.channels.push_back({channelName, false, {}});
          bits.push_back({rec.channels.size() - 1});
        }
        vars.emplace(std::string(id), std::move(bits));
      } else if (w == "$enddefinitions") {
        words.UntilEnd();
        definitions = false;
        if (rec.channels.empty()) return std::string("the VCD holds no 1-bit signal");
      } else if (w.starts_with("$")) {
        words.UntilEnd();
      }
      continue;
    }
    if (w.front() == '#') {
      std::int64_t t = 0;
      const auto [end, ec] = std::from_chars(w.data() + 1, w.data() + w.size(), t);
      if (ec != std::errc() || end != w.data() + w.size() || t < 0)
        return "the VCD has a broken time stamp \"" + std::string(w) + "\"";
      // Tested before the multiplication, which could otherwise overflow.
      if (t > std::numeric_limits<std::int64_t>::max() / scale) return std::string("the VCD's times are too long");
      t *= scale;
      // Equal stamps are accepted, and Record then lets the later value hold.
      if (anyTime && t < now) return std::string("the VCD's time runs backwards");
      if (first < 0) first = t;
      now = t;
      anyTime = true;
      // Updated at each stamp, not at each change, so quiet time at the end counts towards the
      // length.
      rec.lengthPs = now - first;
    } else if (w == "$dumpvars" || w == "$dumpon" || w == "$dumpoff" || w == "$dumpall" || w == "$end") {
      // The values inside these blocks are value changes like any other.
    } else if (w == "$comment") {
      words.UntilEnd();
    } else if (w.front() == 'b' || w.front() == 'B') {
      std::string_view id;
      // A text cut off between a vector value and its code ends the reading without an error, and
      // the changes so far are kept.
      if (!words.Next(id)) break;
      set(id, w.substr(1));
    } else if (w.front() == 'r' || w.front() == 'R') {
      std::string_view id;
      // The code must be consumed here, or the loop would take it for the next value.
      words.Next(id);  // a real value: not a logic signal
    } else if (std::string_view("01xXzZ").find(w.front()) != std::string_view::npos) {
      set(w.substr(1), w.substr(0, 1));
    } else {
      return "the VCD has a value change that cannot be read: \"" + std::string(w.substr(0, 40)) + "\"";
    }
  }
  if (definitions) return std::string("not a VCD file: it has no $enddefinitions");
  rec.stepPs = scale;
  for (TRecordedChannel& c : rec.channels)
    if (!c.changes.empty()) rec.lengthPs = std::max(rec.lengthPs, c.changes.back());
  return rec;
}

// ---- Saleae CSV -----------------------------------------------------------

namespace {

// Gives at least one cell even for an empty line, so callers may read cells[0] unchecked. The
// cells are views into line and last only as long as its text.
std::vector<std::string_view> SplitCsv(std::string_view line) {
  std::vector<std::string_view> cells;
  while (true) {
    const auto comma = line.find(',');
    std::string_view cell = Trim(line.substr(0, comma));
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
    cells.push_back(cell);
    if (comma == std::string_view::npos) break;
    line = line.substr(comma + 1);
  }
  return cells;
}

// Seconds as decimal text ("-0.000012500", "1.5e-06") in picoseconds.
std::optional<std::int64_t> SecondsPs(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const auto e = text.find_first_of("eE");
  int exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view ex = text.substr(e + 1);
    if (!ex.empty() && ex.front() == '+') ex.remove_prefix(1);
    const auto [end, ec] = std::from_chars(ex.data(), ex.data() + ex.size(), exponent);
    // The exponent has to fill the rest of the text, so trailing characters make the whole time
    // invalid.
    if (ec != std::errc() || end != ex.data() + ex.size() || exponent < -30 || exponent > 12) return std::nullopt;
    text = text.substr(0, e);
  }
  // Digits with the point moved 12 places right (to ps), then by the exponent.
  std::string digits;
  int pointShift = 0;
  bool point = false, any = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      digits += c;
      any = true;
      if (point) --pointShift;
    } else {
      return std::nullopt;
    }
  }
  if (!any) return std::nullopt;
  // "-0.000012500" has nine digits after the point, so the shift is -9 + 12 = 3 and 12500 becomes
  // 12,500,000 ps before the sign. "1.5e-06" gives -1 + 12 - 6 = 5, and 15 becomes 1,500,000 ps.
  int shift = pointShift + 12 + exponent;
  __int128 value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    // The bound leaves room for one more step, as 2^100 x 10 + 9 still fits in 128 bits. It lies
    // far above the 64-bit limit because surplus digits may still be divided away below.
    if (value > (__int128{1} << 100)) return std::nullopt;
  }
  for (; shift > 0; --shift) {
    value *= 10;
    if (value > (__int128{1} << 100)) return std::nullopt;
  }
  // Drops what is finer than 1 ps. The sign is applied later, so negative times are cut towards
  // zero as well.
  for (; shift < 0; ++shift) value /= 10;
  if (value > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

}  // namespace

// Each row holds a time and a value for every channel; all cells go to Record, which keeps only
// real changes. The first row supplies both time 0 and the starting levels, so a file that begins
// at -0.001 s has its changes counted from there.
std::variant<TRecording, std::string> ReadSaleaeCsv(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string_view line;
  if (!NextLine(text, line)) return std::string("not a Saleae CSV file: it is empty");
  const auto header = SplitCsv(line);
  if (header.size() < 2 || !Lower(header[0]).starts_with("time"))
    return std::string("not a Saleae CSV file: the first column is not the time");
  if (header.size() - 1 > kMaxChannels) return std::string("the CSV has more channels than can be imported");
  TRecording rec;
  rec.format = ERecordingFormat::SaleaeCsv;
  for (std::size_t i = 1; i < header.size(); ++i) rec.channels.push_back({std::string(header[i]), false, {}});
  std::vector<bool> level(rec.channels.size()), started(rec.channels.size());
  std::optional<std::int64_t> first;
  std::int64_t last = 0;
  std::size_t row = 1;
  while (NextLine(text, line)) {
    ++row;
    if (Trim(line).empty()) continue;
    const auto cells = SplitCsv(line);
    const auto t = SecondsPs(cells[0]);
    if (!t || cells.size() != header.size())
      return "the CSV's line " + std::to_string(row) + " is not a time and " + std::to_string(header.size() - 1) +
             " values";
    // last is set too, so a first row with a negative time passes the check for time running
    // backwards.
    if (!first) first = last = *t;
    if (*t < last) return "the CSV's time runs backwards at line " + std::to_string(row);
    last = *t;
    for (std::size_t c = 0; c + 1 < cells.size(); ++c) {
      const std::string_view v = cells[c + 1];
      if (v != "0" && v != "1") return "the CSV's line " + std::to_string(row) + " has a value other than 0 or 1";
      // std::vector<bool> has no real bool elements to bind to Record's references, so the state
      // is copied out and written back.
      bool lv = level[c], st = started[c];
      Record(rec.channels[c], lv, st, *t - *first, v == "1");
      level[c] = lv;
      started[c] = st;
    }
  }
  if (!first) return std::string("the CSV holds no samples");
  rec.lengthPs = last - *first;
  return rec;
}

std::variant<TRecording, std::string> ReadRecording(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxRecordingBytes) return std::string("the file is too large to import");
  // PK 3 4 is the signature at the start of a zip entry. Testing it first keeps binary data away
  // from the text checks.
  if (bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 3 && bytes[3] == 4)
    return ReadSigrokSession(bytes);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The start alone tells the text formats apart, but the chosen reader gets the whole text.
  const std::string_view start = Trim(text.substr(0, 4096));
  if (start.starts_with("$")) return ReadVcd(text);
  std::string_view head = start, firstLine;
  // Only head is shortened by this call. With nothing to read, firstLine stays empty, both tests
  // below fail and the final message is returned.
  NextLine(head, firstLine);
  if (Lower(Trim(firstLine.substr(firstLine.starts_with("\xEF\xBB\xBF") ? 3 : 0))).starts_with("time") &&
      firstLine.find(',') != std::string_view::npos)
    return ReadSaleaeCsv(text);
  return std::string("not a sigrok session, VCD or Saleae CSV file");
}

}  // namespace ruva::analyzer::files
