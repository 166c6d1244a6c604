/*
 * Cuts a window of 2048 eight-bit samples out of a recording that was scanned earlier, and
 * supplies the defaults, texts and checks around that choice. Control usually runs from channel
 * map to clock period to start time, as each later choice depends on the earlier ones; the
 * finished span then drives the sampling and the capture record. The recording holds only scan
 * results, so finding the start and taking the samples each open the stream again and read it
 * forward once. Times are integer picoseconds and rates millihertz, converted through 128-bit
 * products. Apart from constant name lists no state is kept between calls.
 */
#include "analyzer/files/Import.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/files/TextParts.h"

namespace ruva::analyzer::files {

namespace {

constexpr std::int64_t kPsPerUs = 1'000'000;
// Position 0 of the clock table is not used for imports: the loops over periods start here, and
// clamping raises a 0 to 1.
constexpr std::uint8_t kFirstInternalClock = 1;
constexpr std::uint8_t kLastInternalClock = static_cast<std::uint8_t>(kClockTable.size() - 1);

using text::Lower;
using text::Trim;

// Stands for a sample index that no file reaches; ImportSamples gives the same value to times
// beyond the int64 range.
constexpr std::uint64_t kNoIndex = std::numeric_limits<std::uint64_t>::max();
// 1e12 ps in a second times 1000 mHz in a hertz. It is 128 bits wide so that the products and
// quotients it takes part in do not overflow.
constexpr __int128 kPsTimesMilliHz = 1'000'000'000'000'000;  // 1e15
constexpr std::int64_t kSpanSamples = ruva::link::kSampleCount;

// The index of the file's sample that holds at time t (>= 0).
std::uint64_t IndexAt(const TRecording& recording, std::int64_t t) {
  // Rounds down, as a sample holds until the next one: at 1 MHz (1e9 mHz), t = 2,500,000 ps gives
  // 2.5 and so sample 2.
  return static_cast<std::uint64_t>(static_cast<__int128>(t) * recording.rateMilliHz /
                                    kPsTimesMilliHz);
}

// The end of a span, start + 2048 periods, held to the int64 range.
std::int64_t SpanEnd(const TImportSpan& span) {
  // Added in 128 bits because a start near the top of the int64 range plus the span would overflow
  // before it could be held.
  const __int128 end = static_cast<__int128>(span.startPs) +
                       static_cast<__int128>(ClockPeriodPs(span.clockIndex)) * kSpanSamples;
  return end > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                        : static_cast<std::int64_t>(end);
}

// "625 kHz", "62.5 Hz", "1 GHz".
std::string RateText(std::uint64_t milliHz) {
  const std::string exact =
      text::ExactInUnit(static_cast<std::int64_t>(milliHz), {{1'000'000'000'000, "GHz"},
                                                             {1'000'000'000, "MHz"},
                                                             {1'000'000, "kHz"},
                                                             {1'000, "Hz"},
                                                             {1, "mHz"}});
  // An empty text from ExactInUnit falls back to the plain number of mHz, so the rate is never
  // left blank in a message.
  return exact.empty() ? std::to_string(milliHz) + " mHz" : exact;
}

// Without a map every channel counts as taken. Unused CHs hold -1, which no channel number equals,
// so they never match.
bool Taken(const TChannelMap* map, std::size_t n) {
  return !map || std::find(map->begin(), map->end(), static_cast<int>(n)) != map->end();
}

}  // namespace

std::int64_t SampleTimePs(const TRecording& recording, std::uint64_t index) {
  // A rate of 0 would divide by zero below.
  if (recording.rateMilliHz == 0) return 0;
  // Rounds down to whole picoseconds: sample 1 at 3 MHz is at 333,333 ps, a little before its true
  // time. Converting such a time back with IndexAt can therefore give the sample before.
  const __int128 t = static_cast<__int128>(index) * kPsTimesMilliHz / recording.rateMilliHz;
  return t > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                      : static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> ShortestPulsePs(const TRecording& recording, const TChannelMap* map) {
  std::optional<std::int64_t> shortest;
  for (std::size_t n = 0; n < recording.channels.size(); ++n) {
    if (!Taken(map, n)) continue;
    const auto& width = recording.channels[n].shortestPulsePs;
    if (width && (!shortest || *width < *shortest)) shortest = width;
  }
  return shortest;
}

std::int64_t ClockPeriodPs(std::uint8_t clockIndex) {
  // Any index is accepted and held to the usable positions, so a stray value cannot read outside
  // the table. Code that stores or prints a clock index has to clamp it the same way to agree with
  // the period used here.
  const std::uint8_t i = std::clamp(clockIndex, kFirstInternalClock, kLastInternalClock);
  return std::int64_t{kClockTable[i].sampleTimeUs} * kPsPerUs;
}

bool PeriodResolves(const TRecording& recording, std::uint8_t clockIndex, const TChannelMap* map) {
  const auto shortest = ShortestPulsePs(recording, map);
  // A pulse exactly one period long still counts as resolved, and channels without any pulse are
  // resolved by every period.
  return !shortest || ClockPeriodPs(clockIndex) <= *shortest;
}

// Relies on the clock table's periods growing with the position: the upward searches stop at the
// shortest period that fits, the downward one at the longest. With gridPs 0 the lower bound stays
// at the first position.
TPeriodChoice DefaultImportClock(const TRecording& recording, const TChannelMap* map) {
  // (a) the file's own step, when the whole file fits at it.
  for (std::uint8_t i = kFirstInternalClock; i <= kLastInternalClock; ++i)
    if (ClockPeriodPs(i) == recording.gridPs &&
        recording.lengthPs <= ClockPeriodPs(i) * kSpanSamples)
      return {i, true};
  // Never finer than the file's own step.
  std::uint8_t finest = kFirstInternalClock;
  while (finest < kLastInternalClock && ClockPeriodPs(finest) < recording.gridPs) ++finest;
  // With a shortest pulse of 40 us, the search below takes the longest listed period of at most 10
  // us, since four of them must fit in the pulse.
  const auto shortest = ShortestPulsePs(recording, map);
  if (!shortest) {
    for (std::uint8_t i = finest; i <= kLastInternalClock; ++i)
      if (ClockPeriodPs(i) * kSpanSamples >= recording.lengthPs) return {i, true};
    // The file is longer than even the longest span, so the import covers only part of it; with no
    // pulse to miss, this still counts as resolved.
    return {kLastInternalClock, true};
  }
  // (b) at least four samples in the shortest pulse.
  for (std::uint8_t i = kLastInternalClock; i >= finest && i >= kFirstInternalClock; --i)
    if (ClockPeriodPs(i) * 4 <= *shortest) return {i, true};
  // Reached when no allowed period gives four samples. The pulse may still be longer than one
  // period: with finest at 10 us and a pulse of 25 us the answer is true, with a pulse of 8 us it
  // is false.
  return {finest, ClockPeriodPs(finest) <= *shortest};
}

TChannelMap DefaultImportChannels(const TRecording& recording) {
  // The native analyzers' inputs by the names the field gives them.
  struct TWiring {
    int ch;
    // Must be written in lower case, because the file's names are lowered before they are
    // compared.
    std::vector<const char*> names;
  };
  static const std::vector<TWiring> kI2c{{0, {"scl", "sck", "sclk"}}, {1, {"sda", "sdat"}}};
  static const std::vector<TWiring> kLcd{
      {0, {"e", "en", "enable"}}, {1, {"rs"}},        {2, {"rw", "r/w", "wr", "r/w#", "rnw"}},
      {4, {"d4", "db4"}},         {5, {"d5", "db5"}}, {6, {"d6", "db6"}},
      {7, {"d7", "db7"}}};
  // The file's order decides, not the order of the aliases: the first channel whose name matches
  // any of them wins. The result is -1 when none does.
  auto find = [&](const std::vector<const char*>& names) {
    for (std::size_t i = 0; i < recording.channels.size(); ++i) {
      const std::string lower = Lower(Trim(recording.channels[i].name));
      for (const char* n : names)
        if (lower == n) return static_cast<int>(i);
    }
    return -1;
  };
  auto wire = [&](const std::vector<TWiring>& wiring,
                  std::size_t required) -> std::optional<TChannelMap> {
    // Inputs of the wiring that the file lacks stay at -1, so that fill can tell free CHs from
    // wired ones.
    TChannelMap map{-1, -1, -1, -1, -1, -1, -1, -1};
    std::size_t found = 0;
    for (const TWiring& w : wiring)
      if ((map[static_cast<std::size_t>(w.ch)] = find(w.names)) >= 0) ++found;
    if (found < required) return std::nullopt;
    return map;
  };
  // The channels not wired by name fill the free CHs in file order (for a
  // display only CH3, which its analyzer does not read: CH2 low is a write).
  auto fill = [&](TChannelMap map, std::initializer_list<std::size_t> free) {
    // Only moves forward, so no channel is handed out twice. For a file with SDA, SCL, INT the
    // names give CH0=1 and CH1=0; the search then passes 0 and 1, CH2 gets channel 2, and CH3 to
    // CH7 stay unused.
    std::size_t next = 0;
    for (std::size_t ch : free) {
      while (next < recording.channels.size() &&
             std::find(map.begin(), map.end(), static_cast<int>(next)) != map.end())
        ++next;
      if (map[ch] < 0 && next < recording.channels.size()) map[ch] = static_cast<int>(next++);
    }
    return map;
  };
  // Both lines are required; a file with only one of them goes on to the display check and then to
  // plain file order.
  if (auto i2c = wire(kI2c, 2)) return fill(*i2c, {2, 3, 4, 5, 6, 7});
  // E, RS and at least one data line make a display bus.
  if (auto lcd = wire(kLcd, 3); lcd && (*lcd)[0] >= 0 && (*lcd)[1] >= 0) return fill(*lcd, {3});
  TChannelMap map{-1, -1, -1, -1, -1, -1, -1, -1};
  for (std::size_t i = 0; i < map.size() && i < recording.channels.size(); ++i)
    map[i] = static_cast<int>(i);
  return map;
}

std::string ChannelMapText(const TRecording& recording, const TChannelMap& map) {
  std::string out;
  for (std::size_t ch = 0; ch < map.size(); ++ch)
    if (map[ch] >= 0 && static_cast<std::size_t>(map[ch]) < recording.channels.size())
      out += (out.empty() ? "CH" : " CH") + std::to_string(ch) + "=" +
             recording.channels[static_cast<std::size_t>(map[ch])].name;
  return out.empty() ? "no channel taken" : out;
}

// The position in names is the CH number. A name given twice feeds the same channel to two CHs,
// and a later map entry does not disturb an earlier one.
TResult<TChannelMap> MapImportChannels(const TRecording& recording,
                                       std::span<const std::string> names) {
  TChannelMap map{-1, -1, -1, -1, -1, -1, -1, -1};
  if (names.empty()) {
    for (std::size_t i = 0; i < map.size() && i < recording.channels.size(); ++i)
      map[i] = static_cast<int>(i);
    return map;
  }
  if (names.size() > map.size())
    return Fail("more than eight channels chosen (" + std::to_string(names.size()) + ")");
  for (std::size_t n = 0; n < names.size(); ++n) {
    const std::string wanted = Lower(Trim(names[n]));
    if (wanted.empty() || wanted == "-") continue;  // this CH stays unused
    int found = -1;
    // When several channels share a name, the first in the file is taken.
    for (std::size_t i = 0; i < recording.channels.size() && found < 0; ++i)
      if (Lower(recording.channels[i].name) == wanted) found = static_cast<int>(i);
    if (found < 0) {
      std::string known;
      for (const TRecordedChannel& c : recording.channels)
        known += (known.empty() ? "" : ", ") + c.name;
      return Fail("the file has no channel \"" + names[n] + "\" (it has " + known + ")");
    }
    map[n] = found;
  }
  return map;
}

namespace {

// The first change of the channels taken that begins a busy stretch: at
// least kBusyChanges changes within one span's time. A recording that
// starts with a lone glitch (a board powering up) and has its traffic later
// gives the traffic; one with no busy stretch, its first change. -1 when
// they never change or the file cannot be read again.
constexpr std::size_t kBusyChanges = 16;

std::int64_t FirstBusyChangePs(const TRecording& recording, const TImportSpan& span) {
  // Neither held bytes nor a path: there is nothing to read again, and the caller falls back to
  // the scan's first changes.
  if (!recording.bytes && recording.path.empty()) return -1;
  auto opened = recording.bytes ? OpenRecordingBytes(*recording.bytes, recording.options)
                                : OpenRecording(recording.path, recording.options);
  if (!opened) return -1;
  IRecordingStream& stream = *opened.Value();
  const unsigned u = stream.Header().unitSize;
  std::vector<unsigned> bits;
  for (std::size_t n = 0; n < recording.channels.size(); ++n)
    if (Taken(&span.channels, n)) bits.push_back(recording.channels[n].bit);
  if (bits.empty()) return -1;
  const __int128 spanPs = static_cast<__int128>(ClockPeriodPs(span.clockIndex)) * kSpanSamples;
  // The span's length counted in samples of the file, so the loop can compare indexes without
  // converting each to a time. A 10 us period spans 20.48 ms, which at 1 MHz is 20,480 samples.
  const std::uint64_t window =
      static_cast<std::uint64_t>(spanPs * recording.rateMilliHz / kPsTimesMilliHz);
  // Packs the taken channels into one word, so a single comparison finds a change on any of them.
  // Channels that change at the same sample count as one change.
  auto level = [&](const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (std::size_t j = 0; j < bits.size() && j < 64; ++j)
      v |= std::uint64_t((p[bits[j] / 8] >> (bits[j] % 8)) & 1) << j;
    return v;
  };
  // The indexes of the latest 16 changes; older ones are overwritten.
  std::array<std::uint64_t, kBusyChanges> ring{};
  std::size_t seen = 0;
  std::uint64_t index = 0, previous = 0;
  while (true) {
    auto chunk = stream.Next();
    // A read error ends the search just as the end of the data does. Here that only costs a better
    // default start, whereas ImportSamples reports the error.
    if (!chunk || chunk.Value().empty()) break;
    const auto data = chunk.Value();
    const std::size_t n = data.size() / u;
    for (std::size_t i = 0; i < n; ++i, ++index) {
      const std::uint8_t* p = data.data() + i * u;
      // One-byte samples that repeat the last are passed over eight at a time.
      if (u == 1 && index > 0 && i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // The multiplication repeats the first byte in all eight positions, so equality means
        // eight equal samples. The level check is needed as well: the first of the eight may
        // itself be a change from the sample before, and must then go through the normal path.
        if (w == p[0] * 0x0101010101010101ull && level(p) == previous) {
          // Seven here and one from the loop's own step make eight.
          i += 7;
          index += 7;
          continue;
        }
      }
      const std::uint64_t v = level(p);
      // The file's first sample has nothing before it, so it cannot be a change.
      if (index > 0 && v != previous) {
        ring[seen % kBusyChanges] = index;
        ++seen;
        if (seen >= kBusyChanges) {
          // Once seen has been advanced, this slot holds the oldest of the 16: after 16 changes it
          // is slot 0, the first change; after 17 it is slot 1, the second.
          const std::uint64_t oldest = ring[seen % kBusyChanges];
          if (index - oldest <= window) return SampleTimePs(recording, oldest);
        }
      }
      previous = v;
    }
    // Skipped samples repeat the last one, so they hold no change and previous stays valid. The
    // limit keeps index from wrapping, and index must advance by the count returned or later times
    // would be too early.
    index += stream.SkipRepeats(kNoIndex - index);
  }
  return -1;
}

}  // namespace

std::int64_t DefaultImportStart(const TRecording& recording, const TImportSpan& span) {
  std::int64_t first = FirstBusyChangePs(recording, span);
  // No busy stretch was found, so the earliest change the scan noted on a taken channel serves
  // instead; if there is none either, the import starts at 0.
  if (first < 0)
    for (std::size_t n = 0; n < recording.channels.size(); ++n) {
      const std::int64_t t = recording.channels[n].firstChangePs;
      if (Taken(&span.channels, n) && t >= 0 && (first < 0 || t < first)) first = t;
    }
  if (first < 0) return 0;
  // One eighth is 256 periods. At 10 us that is 2.56 ms: activity at 5 ms gives a start of 2.44
  // ms, activity at 1 ms gives 0.
  const std::int64_t lead = ClockPeriodPs(span.clockIndex) * (kSpanSamples / 8);
  return first > lead ? first - lead : 0;
}

TImportSpan DefaultImportSpan(const TRecording& recording) {
  TImportSpan span;
  // The order matters: the clock is chosen from the pulses of these channels, and the start needs
  // both channels and clock.
  span.channels = DefaultImportChannels(recording);
  span.clockIndex = DefaultImportClock(recording, &span.channels).clockIndex;
  span.startPs = DefaultImportStart(recording, span);
  return span;
}

TResult<TImportedSamples> ImportSamples(const TRecording& recording, const TImportSpan& span) {
  TImportedSamples samples{};
  auto opened = recording.bytes ? OpenRecordingBytes(*recording.bytes, recording.options)
                                : OpenRecording(recording.path, recording.options);
  if (!opened) return TError{opened.Error()};
  IRecordingStream& stream = *opened.Value();
  const unsigned u = stream.Header().unitSize;
  // Which sample of the file each of the 2048 is.
  const std::int64_t period = ClockPeriodPs(span.clockIndex);
  // These indexes never decrease with k, which lets one forward pass over the stream fill all
  // samples.
  std::array<std::uint64_t, kSampleCount> at{};
  for (int k = 0; k < kSampleCount; ++k) {
    // With start 0, a 10 us period and a file at 1 MHz, sample 0 is taken at 5 us (index 5) and
    // sample 1 at 15 us (index 15).
    const __int128 t =
        static_cast<__int128>(span.startPs) + static_cast<__int128>(period) * k + period / 2;
    at[static_cast<std::size_t>(k)] = t > std::numeric_limits<std::int64_t>::max()
                                          ? std::numeric_limits<std::uint64_t>::max()
                                          : IndexAt(recording, static_cast<std::int64_t>(t));
  }
  std::vector<unsigned> bits(8, 0);
  std::uint8_t used = 0;
  for (std::size_t ch = 0; ch < 8; ++ch) {
    const int source = span.channels[ch];
    if (source < 0 || static_cast<std::size_t>(source) >= recording.channels.size()) continue;
    bits[ch] = recording.channels[static_cast<std::size_t>(source)].bit;
    // A channel whose bit lies outside the stream's sample stays low; take would otherwise read
    // bytes beyond that sample.
    if (bits[ch] < u * 8) used |= static_cast<std::uint8_t>(1u << ch);
  }
  auto take = [&](const std::uint8_t* p) {
    std::uint8_t v = 0;
    for (unsigned ch = 0; ch < 8; ++ch)
      if ((used >> ch) & 1 && (p[bits[ch] / 8] >> (bits[ch] % 8)) & 1)
        v |= static_cast<std::uint8_t>(1u << ch);
    return v;
  };
  std::size_t k = 0;
  // The file index of the first sample not yet read; at[k] - base is thus a position in the
  // current chunk.
  std::uint64_t base = 0;
  // Stays 0 when the stream delivers nothing, so an empty recording gives 2048 low samples.
  std::uint8_t last = 0;
  while (k < samples.size()) {
    auto chunk = stream.Next();
    if (!chunk) return TError{chunk.Error()};
    const auto data = chunk.Value();
    if (data.empty()) break;
    const std::uint64_t n = data.size() / u;
    // Several k may point at the same file sample, when the period is shorter than the file's
    // step; each gets a copy of it.
    for (; k < samples.size() && at[k] < base + n; ++k)
      samples[k] = take(data.data() + (at[k] - base) * u);
    // Taken even if no k falls on it, as it is the value of the repeats skipped next and of
    // everything past the end.
    last = take(data.data() + (n - 1) * u);
    base += n;
    // The samples to come that equal this chunk's last: those taken are its value.
    const std::uint64_t want = k < samples.size() ? at[k] - base : 0;
    // One more than the distance, so that sample at[k] itself lies within the skipped run. The
    // test keeps want + 1 from wrapping to 0. Fewer samples may be skipped than asked for; the
    // next chunk then carries on from the new base.
    const std::uint64_t skipped =
        k < samples.size() ? stream.SkipRepeats(want == kNoIndex ? want : want + 1) : 0;
    for (; k < samples.size() && at[k] < base + skipped; ++k) samples[k] = last;
    base += skipped;
  }
  for (; k < samples.size(); ++k) samples[k] = last;  // past the end
  return samples;
}

TImportedNames ImportedChannelNames(const TRecording& recording, const TChannelMap& map) {
  TImportedNames names;
  for (std::size_t ch = 0; ch < map.size(); ++ch)
    if (map[ch] >= 0 && static_cast<std::size_t>(map[ch]) < recording.channels.size())
      names[ch] = recording.channels[static_cast<std::size_t>(map[ch])].name;
  return names;
}

std::string RateWarning(const TRecording& recording) {
  // A million samples at 100 Hz or less: hours of logic at a rate no logic
  // analyzer records at; a recorder that wrote 1 Hz for 1 MHz.
  if (recording.sampleCount < 1'000'000 || recording.rateMilliHz > 100'000) return {};
  return "the file's rate of " + RateText(recording.rateMilliHz) + " looks wrong: its " +
         std::to_string(recording.sampleCount) + " samples would last " +
         FormatTimePs(recording.lengthPs) + "; give the rate it was recorded at";
}

double ImportCoverage(const TRecording& recording, const TImportSpan& span) {
  // An empty recording counts as fully covered, which also avoids dividing by zero.
  if (recording.lengthPs <= 0) return 1.0;
  const std::int64_t end = SpanEnd(span);
  // Both ends are held to the file, so the part of a span past its end adds nothing: a span from
  // 90 ms to 110.48 ms of a 100 ms file covers 10 ms, or 0.1.
  const std::int64_t covered = std::clamp(end, std::int64_t{0}, recording.lengthPs) -
                               std::clamp(span.startPs, std::int64_t{0}, recording.lengthPs);
  return static_cast<double>(covered) / static_cast<double>(recording.lengthPs);
}

// Collects the digits as integers, so no floating-point rounding enters: "1.5 ms" gives whole 1,
// fraction 5 and fractionScale 10, hence 1e9 + 5 x 1e9 / 10 = 1,500,000,000 ps.
std::optional<std::int64_t> ParseTimePs(std::string_view text) {
  text = Trim(text);
  std::size_t i = 0;
  std::int64_t whole = 0, fraction = 0, fractionScale = 1;
  bool digits = false;
  // Leaves room for the multiplication by ten and the added digit below.
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 100;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (whole > kLimit) return std::nullopt;
    whole = whole * 10 + (text[i] - '0');
    digits = true;
  }
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      if (fractionScale < 1'000'000'000'000) {  // finer than 1 ps is dropped
        fraction = fraction * 10 + (text[i] - '0');
        fractionScale *= 10;
      }
      // Set here too, so that ".5" is a valid time while a lone "." is not.
      digits = true;
    }
  }
  // Also turns away a leading minus sign, which stops the digit loop at once.
  if (!digits) return std::nullopt;
  const std::string unit = Lower(Trim(text.substr(i)));
  std::int64_t scale = 0;
  if (unit.empty() || unit == "s")
    scale = 1'000'000'000'000;
  else if (unit == "ms")
    scale = 1'000'000'000;
  else if (unit == "us" || unit == "\xc2\xb5s")
    scale = 1'000'000;
  else if (unit == "ns")
    scale = 1'000;
  else if (unit == "ps")
    scale = 1;
  else
    return std::nullopt;
  if (whole > std::numeric_limits<std::int64_t>::max() / scale) return std::nullopt;
  // Up to twelve fraction digits times a scale of 1e12 needs 128 bits. Digits finer than 1 ps in
  // the given unit are cut off, not rounded.
  const __int128 frac = static_cast<__int128>(fraction) * scale / fractionScale;
  return whole * scale + static_cast<std::int64_t>(frac);
}

std::string FormatTimePs(std::int64_t ps) {
  if (ps == 0) return "0 s";
  const std::string exact = text::ExactInUnit(ps < 0 ? -ps : ps, {{1'000'000'000'000, "s"},
                                                                  {1'000'000'000, "ms"},
                                                                  {1'000'000, "us"},
                                                                  {1'000, "ns"},
                                                                  {1, "ps"}});
  // This number carries its own sign; the line below has to put it back, as ExactInUnit was given
  // the magnitude.
  if (exact.empty()) return std::to_string(ps) + " ps";
  return (ps < 0 ? "-" : "") + exact;
}

std::string ImportRemark(std::string_view fileName, const TImportSpan& span) {
  const std::string tail =
      ", start " + FormatTimePs(span.startPs) + ", period " +
      std::string(Trim(
          kClockTable[std::clamp(span.clockIndex, kFirstInternalClock, kLastInternalClock)].text));
  const std::string head = "imported from ";
  constexpr std::size_t kCapacity = 255;
  std::string name(fileName);
  // Counted in bytes: what the fixed text before and after the file name leaves of the 255.
  const std::size_t room = kCapacity - head.size() - tail.size();
  if (name.size() > room) {
    // Three bytes go to the dots. With room for 211 and a name of 300 bytes, the cut is at 92 and
    // the last 208 bytes stay. The loop below then moves past UTF-8 continuation bytes, so the
    // kept part does not begin inside a character; the result may be a few bytes shorter.
    std::size_t from = name.size() - (room - 3);
    while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
    name = "..." + name.substr(from);
  }
  return head + name + tail;
}

TImportSummary SummarizeImport(const TRecording& recording, const TImportSpan& span) {
  TImportSummary out;
  std::string names;
  for (const TRecordedChannel& c : recording.channels)
    names += (names.empty() ? "" : ", ") + c.name;
  out.file =
      FormatTimePs(recording.lengthPs) + " long, " + std::to_string(recording.channels.size()) +
      (recording.channels.size() == 1 ? " channel: " : " channels: ") + names + "; " +
      std::to_string(recording.sampleCount) + " samples at " + RateText(recording.rateMilliHz);
  std::int64_t first = -1, last = -1;
  for (std::size_t n = 0; n < recording.channels.size(); ++n) {
    const TRecordedChannel& c = recording.channels[n];
    // Channels that never change hold -1 as their times and would spoil the earliest one.
    if (!Taken(&span.channels, n) || c.firstChangePs < 0) continue;
    if (first < 0 || c.firstChangePs < first) first = c.firstChangePs;
    last = std::max(last, c.lastChangePs);
  }
  out.activity = first < 0 ? "the channels taken never change"
                           : "the channels taken change from " + FormatTimePs(first) + " to " +
                                 FormatTimePs(last);
  const std::int64_t period = ClockPeriodPs(span.clockIndex);
  char coverage[32];
  std::snprintf(coverage, sizeof coverage, "%.3g", ImportCoverage(recording, span) * 100.0);
  out.span = "period " + FormatTimePs(period) + ": samples from " + FormatTimePs(span.startPs) +
             " to " + FormatTimePs(SpanEnd(span)) + ", " + coverage + " % of the file; " +
             ChannelMapText(recording, span.channels);
  // PeriodResolves is true when there is no pulse, so within this branch ShortestPulsePs has a
  // value to dereference. Both calls must be given the same map for that to hold.
  if (!PeriodResolves(recording, span.clockIndex, &span.channels))
    out.warning = "the shortest pulse, " +
                  FormatTimePs(*ShortestPulsePs(recording, &span.channels)) +
                  ", is shorter than the period and may be missed";
  if (const std::string rateWarning = RateWarning(recording); !rateWarning.empty())
    out.warning += (out.warning.empty() ? "" : "; ") + rateWarning;
  return out;
}

TImportSpan StepImportSpan(const TRecording& recording, TImportSpan span, int buffers) {
  // A negative count of buffers moves backwards. At a 10 us period, one buffer back from 5 ms
  // would be -15.48 ms, and the start becomes 0.
  const __int128 moved =
      static_cast<__int128>(span.startPs) +
      static_cast<__int128>(ClockPeriodPs(span.clockIndex)) * kSpanSamples * buffers;
  if (moved < 0)
    span.startPs = 0;
  else if (moved < recording.lengthPs)
    span.startPs =
        static_cast<std::int64_t>(moved);  // a buffer that would begin past the end: stay
  return span;
}

TResult<TCaptureRecord> ImportedCaptureRecord(const TRecording& recording, const TImportSpan& span,
                                              std::string_view remark) {
  auto samples = ImportSamples(recording, span);
  if (!samples) return TError{samples.Error()};
  TCaptureRecord r;
  r.SourceMode = 0;
  r.TriggerText = kAllDontCare;
  // Clamped as in ClockPeriodPs, so the record names the very period the samples were taken at.
  r.ClockIndex = std::clamp(span.clockIndex, kFirstInternalClock, kLastInternalClock);
  r.PreTriggerIndex = 0;
  r.Cursor1 = 0;
  // The last index, not a count: the cursors and the view include both their ends.
  r.Cursor2 = kSampleCount - 1;
  r.ViewFirst = 0;
  r.ViewLast = kSampleCount - 1;
  r.Samples = samples.Value();
  r.Remarks = remark;
  return r;
}

}  // namespace ruva::analyzer::files
