/*
 * Keeps the latest captures in a bounded queue and describes them in short texts. Add numbers the
 * entries with a counter that runs on when old ones drop off the front, so IndexOf can find an
 * entry by subtraction. EntrySummary uses the counts of EdgesPerChannel when there is no decoded
 * line to show.
 */
#include "analyzer/history/CaptureHistory.h"

#include <algorithm>

namespace ruva::analyzer::history {

const char* SourceName(ECaptureSource source) {
  switch (source) {
    case ECaptureSource::Start:
      return "START";
    case ECaptureSource::AutoRepeat:
      return "AUTO-REPT";
    case ECaptureSource::Load:
      return "Load";
    case ECaptureSource::Import:
      return "Import";
  }
  return "?";
}

void TCaptureEntry::SetTriggerText(const std::string& text) {
  // Blanks first, so a shorter text leaves nothing of an older one behind. No terminating zero is
  // added.
  std::fill(std::begin(triggerText), std::end(triggerText), ' ');
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 8), triggerText);
}

const TCaptureEntry& TCaptureHistory::Add(TCaptureEntry entry) {
  entry.number = m_next++;
  m_entries.push_back(std::move(entry));
  while (m_entries.size() > m_capacity) m_entries.pop_front();
  return m_entries.back();
}

void TCaptureHistory::SetCapacity(std::size_t capacity) {
  // At least 1, because Add returns the entry it has just stored, which must survive the trimming.
  m_capacity = std::max<std::size_t>(capacity, 1);
  while (m_entries.size() > m_capacity) m_entries.pop_front();
  // A deque keeps its blocks after pops; after shrinking give them back.
  m_entries.shrink_to_fit();
}

std::optional<std::size_t> TCaptureHistory::IndexOf(std::uint64_t number) const {
  // With entries 5 to 9 kept, number 7 gives index 2, while 4 and 10 give nothing.
  if (m_entries.empty() || number < m_entries.front().number || number > m_entries.back().number)
    return std::nullopt;
  // Numbers are consecutive among the kept entries.
  return static_cast<std::size_t>(number - m_entries.front().number);
}

std::array<int, 8> EdgesPerChannel(
    const std::array<std::uint8_t, ruva::link::kSampleCount>& samples) {
  std::array<int, 8> edges{};
  for (std::size_t i = 1; i < samples.size(); ++i) {
    // XOR leaves a 1 for each channel that changed, so rising and falling edges count alike.
    const std::uint8_t changed = samples[i] ^ samples[i - 1];
    for (int ch = 0; ch < 8; ++ch)
      if (changed & (1u << ch)) ++edges[static_cast<std::size_t>(ch)];
  }
  return edges;
}

std::string EntrySummary(const TCaptureEntry& entry, const std::string& firstDecodedLine) {
  if (!firstDecodedLine.empty()) return firstDecodedLine;
  std::string out = "edges";
  for (int n : EdgesPerChannel(entry.samples)) out += " " + std::to_string(n);
  return out;
}

}  // namespace ruva::analyzer::history
