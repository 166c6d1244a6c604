#pragma once
// The last captures, kept in memory: each with its samples, the settings it
// was made with, when it arrived and where it came from. Qt-free.
//
// The history holds at most Capacity() entries (1000 unless changed); a new
// one beyond that drops the oldest. An entry is about 2.1 KB, so a full
// history of 1000 takes about 2 MB, and memory stays flat once it is full.
// Entries are numbered from 1 in order of arrival; the numbers of dropped
// entries are not reused.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "link/WireContract.h"

namespace ruva::analyzer::history {

inline constexpr std::size_t kDefaultHistoryCapacity = 1000;

enum class ECaptureSource : std::uint8_t { Start, AutoRepeat, Load, Import };

// "START", "AUTO-REPT", "Load", "Import".
const char* SourceName(ECaptureSource source);

struct TCaptureEntry {
  std::uint64_t number = 0;    // from 1, in order of arrival
  std::int64_t arrivalMs = 0;  // wall clock, ms since 1970
  ECaptureSource source = ECaptureSource::Start;
  std::uint8_t sourceMode = 0;  // as stored in a capture file
  std::uint8_t clockIndex = 0;
  std::uint8_t preTriggerIndex = 0;
  char triggerText[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::array<std::uint8_t, ruva::link::kSampleCount> samples{};
  std::string condition;  // the condition AUTO-REPT ran until, in words ("" without one)
  std::string met;        // the stop condition this capture met, if any
  std::string summary;    // EntrySummary, made when the entry is added
  std::string remarks;    // the remark it was kept with (code page 1252, CR LF)

  std::string TriggerText() const { return std::string(triggerText, 8); }
  void SetTriggerText(const std::string& text);
};

class TCaptureHistory {
 public:
  explicit TCaptureHistory(std::size_t capacity = kDefaultHistoryCapacity) : m_capacity(capacity) {}

  // Adds a copy of the entry and gives it the next number; returns it.
  const TCaptureEntry& Add(TCaptureEntry entry);
  // The oldest entry goes (nothing when empty); for views that announce
  // the drop before the new entry comes.
  void DropOldest() {
    if (!m_entries.empty()) m_entries.pop_front();
  }
  // At least 1; dropping the oldest entries that no longer fit.
  void SetCapacity(std::size_t capacity);
  std::size_t Capacity() const { return m_capacity; }

  std::size_t Size() const { return m_entries.size(); }
  bool Empty() const { return m_entries.empty(); }
  // By position, 0 = oldest kept.
  const TCaptureEntry& At(std::size_t index) const { return m_entries[index]; }
  TCaptureEntry& At(std::size_t index) { return m_entries[index]; }
  const TCaptureEntry& Newest() const { return m_entries.back(); }
  // The position of the entry with this number, if it is still kept.
  std::optional<std::size_t> IndexOf(std::uint64_t number) const;
  void Clear() { m_entries.clear(); }

 private:
  std::deque<TCaptureEntry> m_entries;
  std::size_t m_capacity;
  std::uint64_t m_next = 1;
};

// A one-line summary: the first decoded line when there is one, otherwise
// the edges per channel, "edges 12 0 0 3 0 0 0 0" (CH0 first).
std::string EntrySummary(const TCaptureEntry& entry, const std::string& firstDecodedLine);

// Edges (level changes between neighbouring samples) of each channel.
std::array<int, 8> EdgesPerChannel(
    const std::array<std::uint8_t, ruva::link::kSampleCount>& samples);

}  // namespace ruva::analyzer::history
