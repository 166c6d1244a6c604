/*
 * Lists the samples between the cursors as text lines, under a header that depends on the source
 * mode. The cursors are clamped and sorted first, so their order does not matter, and equal
 * cursors still give one sample line.
 */
#include "analyzer/files/Dump.h"

#include <algorithm>
#include <cstdio>

namespace ruva::analyzer::files {

namespace {

int ClampSample(int v) { return std::clamp(v, 0, kSampleCount - 1); }

std::string SampleLine(int index, std::uint8_t value) {
  // Holds four digits, a tab, three digits and the final zero, nine bytes for an index up to 2047.
  char line[16];
  std::snprintf(line, sizeof line, "%04d\t%03u", index, static_cast<unsigned>(value));
  return line;
}

}  // namespace

std::vector<std::string> DumpLines(const TAnalyzerState& state, std::string_view triggerText) {
  const int c1 = ClampSample(state.Cursor1);
  const int c2 = ClampSample(state.Cursor2);
  const int first = std::min(c1, c2);
  const int last = std::max(c1, c2);

  std::vector<std::string> lines;
  // The last sample and at most seven other lines come on top of the difference, so 10 leaves some
  // room.
  lines.reserve(static_cast<std::size_t>(last - first) + 10);
  lines.emplace_back("* DUMP");
  const TSourceMode mode = ModeOf(state);
  // Prepared once for both uses below: the external trigger or the external clock shows the edge
  // in place of its usual value.
  const std::string edge = IsRisingEdge(mode) ? "EXT.+" : "EXT.-";
  if (IsState(mode)) {
    lines.emplace_back("* State-Mode");
  } else {
    const std::string word = IsExternalTrigger(mode) ? edge : std::string(triggerText);
    lines.push_back("* TriggerWord: " + word);
    lines.push_back("* TriggerPos.: " + std::to_string(state.PreTriggerOffset));
    const std::string clock =
        IsExternalClock(mode) ? edge : std::to_string(state.SampleTime) + "us";
    lines.push_back("* SampleClock: " + clock);
  }
  lines.emplace_back();
  for (int n = first; n <= last; ++n)
    lines.push_back(SampleLine(n, state.Samples[static_cast<std::size_t>(n)]));
  lines.emplace_back();
  lines.emplace_back("* END");
  return lines;
}

}  // namespace ruva::analyzer::files
