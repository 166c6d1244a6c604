/*
 * Turns a timed recording, already read into lists of change times, into the samples of one
 * capture. The map from MapImportChannels can be handed to DefaultImportClock, so that pulses on
 * channels left out do not shorten the period; map, clock position and start then travel together
 * in a TImportSpan. Sampling, coverage, summary and stepping all work from that span and an
 * unchanged recording, so nothing is stored between calls. They all get the period from
 * ClockPeriodPs, which keeps the text shown, the steps and the samples in agreement.
 */
#include "analyzer/files/Import.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/files/TextParts.h"

namespace ruva::analyzer::files {

namespace {

constexpr std::int64_t kPsPerUs = 1'000'000;
// Position 0 is kept out of imports: lookups in the clock table clamp to this range, so a 0 ends
// up at the first internal period.
constexpr std::uint8_t kFirstInternalClock = 1;
constexpr std::uint8_t kLastInternalClock = static_cast<std::uint8_t>(kClockTable.size() - 1);

using text::Lower;
using text::Trim;

}  // namespace

// Compares neighbouring entries of each change list, so the time before the first change and after
// the last is no pulse. Changes at 10, 30 and 35 us give widths of 20 and 5 us, and 5 us is
// returned.
std::optional<std::int64_t> ShortestPulsePs(const TRecording& recording, const TChannelMap* map) {
  std::optional<std::int64_t> shortest;
  for (std::size_t n = 0; n < recording.channels.size(); ++n) {
    // The map holds source channel numbers, so n is searched for among its values, not used as a
    // position.
    if (map && std::find(map->begin(), map->end(), static_cast<int>(n)) == map->end()) continue;
    const TRecordedChannel& c = recording.channels[n];
    for (std::size_t i = 1; i < c.changes.size(); ++i) {
      const std::int64_t width = c.changes[i] - c.changes[i - 1];
      if (!shortest || width < *shortest) shortest = width;
    }
  }
  return shortest;
}

std::int64_t ClockPeriodPs(std::uint8_t clockIndex) {
  const std::uint8_t i = std::clamp(clockIndex, kFirstInternalClock, kLastInternalClock);
  return std::int64_t{kClockTable[i].sampleTimeUs} * kPsPerUs;
}

bool PeriodResolves(const TRecording& recording, std::uint8_t clockIndex, const TChannelMap* map) {
  const auto shortest = ShortestPulsePs(recording, map);
  // Equality counts as resolved: a level held for exactly one period spans one sample time
  // wherever the pulse falls.
  return !shortest || ClockPeriodPs(clockIndex) <= *shortest;
}

TPeriodChoice DefaultImportClock(const TRecording& recording, const TChannelMap* map) {
  const auto shortest = ShortestPulsePs(recording, map);
  if (!shortest) {
    // With no pulse to resolve, cover decides. At 2 us the buffer spans 2 x 2048 = 4096 us, so a 4
    // ms recording takes position 1 and a 5 ms one needs a longer period. Taking the first hit
    // relies on the table's periods rising with the index.
    for (std::uint8_t i = kFirstInternalClock; i <= kLastInternalClock; ++i)
      if (ClockPeriodPs(i) * ruva::link::kSampleCount >= recording.lengthPs) return {i, true};
    return {kLastInternalClock, true};
  }
  // Runs from the longest period down. The unsigned counter can reach 0 and end the loop only
  // because the first position is 1.
  for (std::uint8_t i = kLastInternalClock; i >= kFirstInternalClock; --i)
    if (ClockPeriodPs(i) <= *shortest) return {i, true};
  return {kFirstInternalClock, false};
}

std::variant<TChannelMap, std::string> MapImportChannels(const TRecording& recording,
                                                        std::span<const std::string> names) {
  // -1 marks a CH without a source, which ImportSamples skips, so a short name list leaves the
  // remaining CHs low.
  TChannelMap map{-1, -1, -1, -1, -1, -1, -1, -1};
  if (names.empty()) {
    for (std::size_t i = 0; i < map.size() && i < recording.channels.size(); ++i)
      map[i] = static_cast<int>(i);
    return map;
  }
  if (names.size() > map.size())
    return "more than eight channels chosen (" + std::to_string(names.size()) + ")";
  for (std::size_t n = 0; n < names.size(); ++n) {
    const std::string wanted = Lower(Trim(names[n]));
    if (wanted.empty() || wanted == "-") continue;  // this CH stays unused
    int found = -1;
    // The first match wins when several channels share a name. One source may also be chosen for
    // several CHs.
    for (std::size_t i = 0; i < recording.channels.size() && found < 0; ++i)
      if (Lower(recording.channels[i].name) == wanted) found = static_cast<int>(i);
    if (found < 0) {
      std::string known;
      for (const TRecordedChannel& c : recording.channels) known += (known.empty() ? "" : ", ") + c.name;
      return "the file has no channel \"" + names[n] + "\" (it has " + known + ")";
    }
    map[n] = found;
  }
  return map;
}

std::array<std::uint8_t, ruva::link::kSampleCount> ImportSamples(const TRecording& recording,
                                                                 const TImportSpan& span) {
  std::array<std::uint8_t, ruva::link::kSampleCount> samples{};
  const std::int64_t period = ClockPeriodPs(span.clockIndex);
  for (int bit = 0; bit < 8; ++bit) {
    const int source = span.channels[static_cast<std::size_t>(bit)];
    if (source < 0 || static_cast<std::size_t>(source) >= recording.channels.size()) continue;
    const TRecordedChannel& c = recording.channels[static_cast<std::size_t>(source)];
    // Changes at or before the first sample time, then walk along.
    const std::int64_t first = span.startPs + period / 2;
    // upper_bound also passes a change at exactly the first sample time, matching the <= in the
    // walk below. Each change flips the level, so an odd number passed inverts initial: low at the
    // start and three changes passed gives high.
    auto next = std::upper_bound(c.changes.begin(), c.changes.end(), first);
    bool level = c.initial ^ ((next - c.changes.begin()) % 2 != 0);
    for (int k = 0; k < ruva::link::kSampleCount; ++k) {
      const std::int64_t t = first + std::int64_t{k} * period;
      // Several changes can lie between two samples, hence a loop. Two of them cancel out, which
      // is how a pulse shorter than the period disappears.
      while (next != c.changes.end() && *next <= t) {
        level = !level;
        ++next;
      }
      if (level) samples[static_cast<std::size_t>(k)] |= static_cast<std::uint8_t>(1u << bit);
    }
  }
  return samples;
}

double ImportCoverage(const TRecording& recording, const TImportSpan& span) {
  // An empty recording counts as fully covered, which also avoids dividing by zero.
  if (recording.lengthPs <= 0) return 1.0;
  const std::int64_t end = span.startPs + ClockPeriodPs(span.clockIndex) * ruva::link::kSampleCount;
  // Both ends are clamped into the recording first, so only the inner part counts: 4.096 ms of
  // samples from 8 ms in a 10 ms file cover 2 ms, or 0.2.
  const std::int64_t covered = std::clamp(end, std::int64_t{0}, recording.lengthPs) -
                               std::clamp(span.startPs, std::int64_t{0}, recording.lengthPs);
  return static_cast<double>(covered) / static_cast<double>(recording.lengthPs);
}

std::optional<std::int64_t> ParseTimePs(std::string_view text) {
  text = Trim(text);
  std::size_t i = 0;
  std::int64_t whole = 0, fraction = 0, fractionScale = 1;
  bool digits = false;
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
      digits = true;
    }
  }
  // A leading minus sign ends up here too, since it stops both digit loops before they begin.
  if (!digits) return std::nullopt;
  const std::string unit = Lower(Trim(text.substr(i)));
  std::int64_t scale = 0;
  if (unit.empty() || unit == "s") scale = 1'000'000'000'000;
  else if (unit == "ms") scale = 1'000'000'000;
  else if (unit == "us" || unit == "\xc2\xb5s") scale = 1'000'000;
  else if (unit == "ns") scale = 1'000;
  else if (unit == "ps") scale = 1;
  else return std::nullopt;
  if (whole > std::numeric_limits<std::int64_t>::max() / scale) return std::nullopt;
  // For "1.5 ms" the fraction is 5, fractionScale 10 and scale 10^9, giving 500,000,000 ps on top
  // of the whole millisecond. Twelve fraction digits times the scale of a second come near 10^24,
  // hence the 128 bits.
  const __int128 frac = static_cast<__int128>(fraction) * scale / fractionScale;
  return whole * scale + static_cast<std::int64_t>(frac);
}

std::string FormatTimePs(std::int64_t ps) {
  if (ps == 0) return "0 s";
  const std::string exact = text::ExactInUnit(
      ps < 0 ? -ps : ps,
      {{1'000'000'000'000, "s"}, {1'000'000'000, "ms"}, {1'000'000, "us"}, {1'000, "ns"}, {1, "ps"}});
  if (exact.empty()) return std::to_string(ps) + " ps";
  return (ps < 0 ? "-" : "") + exact;
}

std::string ImportRemark(std::string_view fileName, const TImportSpan& span) {
  const std::string tail = ", start " + FormatTimePs(span.startPs) + ", period " +
                           std::string(Trim(kClockTable[std::clamp(span.clockIndex, kFirstInternalClock,
                                                                   kLastInternalClock)]
                                                .text));
  const std::string head = "imported from ";
  constexpr std::size_t kCapacity = 255;
  std::string name(fileName);
  const std::size_t room = kCapacity - head.size() - tail.size();
  if (name.size() > room) {
    // Head and tail stay whole and only the name gives way, with 3 bytes set aside for the dots.
    // The cut then moves on past UTF-8 continuation bytes so that it does not split a character.
    std::size_t from = name.size() - (room - 3);
    while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
    name = "..." + name.substr(from);
  }
  return head + name + tail;
}

TImportSummary SummarizeImport(const TRecording& recording, const TImportSpan& span) {
  TImportSummary out;
  std::string names;
  for (const TRecordedChannel& c : recording.channels) names += (names.empty() ? "" : ", ") + c.name;
  out.file = FormatTimePs(recording.lengthPs) + " long, " + std::to_string(recording.channels.size()) +
             (recording.channels.size() == 1 ? " channel: " : " channels: ") + names;
  const std::int64_t period = ClockPeriodPs(span.clockIndex);
  char coverage[32];
  std::snprintf(coverage, sizeof coverage, "%.3g", ImportCoverage(recording, span) * 100.0);
  out.span = "period " + FormatTimePs(period) + ": samples from " + FormatTimePs(span.startPs) + " to " +
             FormatTimePs(span.startPs + period * ruva::link::kSampleCount) + ", " + coverage + " % of the file";
  // PeriodResolves is false only when a shortest pulse exists, so the optional dereferenced in the
  // message has a value.
  if (!PeriodResolves(recording, span.clockIndex, &span.channels))
    out.warning = "the shortest pulse, " + FormatTimePs(*ShortestPulsePs(recording, &span.channels)) +
                  ", is shorter than the period and may be missed";
  return out;
}

TImportSpan StepImportSpan(const TRecording& recording, TImportSpan span, int buffers) {
  // With 2 us a buffer is 4.096 ms. In a 10 ms file a step on from 8.192 ms would begin at 12.288
  // ms, so the span stays; a step back from 1 ms lands on 0.
  const std::int64_t moved = span.startPs + ClockPeriodPs(span.clockIndex) * ruva::link::kSampleCount * buffers;
  if (moved < 0)
    span.startPs = 0;
  else if (moved < recording.lengthPs)
    span.startPs = moved;  // a buffer that would begin past the end: stay
  return span;
}

TCaptureRecord ImportedCaptureRecord(const TRecording& recording, const TImportSpan& span,
                                     std::string_view remark) {
  TCaptureRecord r;
  r.SourceMode = 0;
  r.TriggerText = kAllDontCare;
  // Stored clamped, so the record names the same period that ImportSamples used.
  r.ClockIndex = std::clamp(span.clockIndex, kFirstInternalClock, kLastInternalClock);
  r.PreTriggerIndex = 0;
  r.Cursor1 = 0;
  r.Cursor2 = kSampleCount - 1;
  r.ViewFirst = 0;
  r.ViewLast = kSampleCount - 1;
  r.Samples = ImportSamples(recording, span);
  r.Remarks = remark;
  return r;
}

}  // namespace ruva::analyzer::files
