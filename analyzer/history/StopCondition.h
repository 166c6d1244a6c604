#pragma once
// When AUTO-REPT (and ruva-cli capture --until) stops: at a capture that
// differs from the one before, has a report line matching a regular
// expression, shows a pulse shorter than N samples on a channel (a glitch),
// or no edge at all on a channel (a line that died). Qt-free.
//
// Also what Compare shows of two captures: the samples where any channel
// differs, and a line diff of their reports.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Result.h"
#include "link/WireContract.h"

namespace re2 {
class RE2;
}

namespace ruva::analyzer::history {

using TSampleBuffer = std::array<std::uint8_t, ruva::link::kSampleCount>;

enum class EStopKind : std::uint8_t { Change, ReportMatch, Glitch, DeadLine };

struct TStopCondition {
  EStopKind kind = EStopKind::Change;
  // ReportMatch: a regular expression, matched anywhere in a line. Matched by
  // RE2 in time linear in the line whatever the pattern, so a pattern typed
  // by a user never hangs: the ECMAScript syntax as far as RE2 has it (no
  // backreferences, lookahead or lookbehind; those are refused by name).
  std::string pattern;
  int channel = 0;     // Glitch, DeadLine: 0..7
  int minSamples = 2;  // Glitch: a pulse shorter than this many samples is one (>= 2)
};

// One capture as a condition sees it: its samples and its report lines
// (those of the reports the condition is set to, in order).
struct TCaptureFacts {
  const TSampleBuffer* samples = nullptr;
  const std::vector<std::string>* report = nullptr;
};

class TStopRule {
 public:
  // A bad regular expression, channel or length: a message for the user.
  static TResult<TStopRule> Make(const TStopCondition& condition);

  // Why the capture meets the condition, in words for the history and the
  // LED's hint; nothing when it does not. before: the capture ahead of it
  // (Change never stops at the first capture).
  std::optional<std::string> Met(const TCaptureFacts& now, const TCaptureFacts* before) const;
  const TStopCondition& Condition() const { return m_condition; }

 private:
  explicit TStopRule(TStopCondition c) : m_condition(std::move(c)) {}
  TStopCondition m_condition;
  std::shared_ptr<const re2::RE2> m_regex;  // shared: a rule is copied with its watch
};

// The shortest pulse on a channel: a run of one level with an edge at both
// of its ends (runs cut by the buffer's ends do not count); nothing without one.
struct TPulse {
  int start = 0;   // first sample of the run
  int length = 0;  // samples
  bool high = false;
};
std::optional<TPulse> ShortestPulse(const TSampleBuffer& samples, int channel);

// The samples where any channel differs.
std::vector<int> DifferingSamples(const TSampleBuffer& a, const TSampleBuffer& b);

// Where a capture's trigger fired: the first sample at which the trigger
// word (bits of mask: don't care) comes to match after a sample that did
// not. Nothing for a free-running capture (every bit don't care) or when the
// word never comes to match.
std::optional<int> TriggerSample(const TSampleBuffer& samples, std::uint8_t value,
                                 std::uint8_t mask);

// For free-running captures, which have no trigger to align on: the shift of
// b against a (b's sample number minus a's), at most half the buffer, at
// which the fewest samples fail to match, those outside the overlap counting
// as failing; the smallest shift among equals.
int BestShift(const TSampleBuffer& a, const TSampleBuffer& b);

// Two captures compared with b shifted so that b's sample atB lies on a's
// sample atA: the samples of b (by b's numbers) where any channel differs
// from a's, over the samples both hold.
struct TAlignedDiff {
  int shift = 0;    // b's sample number minus a's
  int overlap = 0;  // samples compared
  std::vector<int> differing;
};
TAlignedDiff AlignedDifferences(const TSampleBuffer& a, int atA, const TSampleBuffer& b, int atB);

// A line diff from a to b: "  " kept, "- " only in a, "+ " only in b, in order.
std::vector<std::string> LineDiff(const std::vector<std::string>& a,
                                  const std::vector<std::string>& b);

}  // namespace ruva::analyzer::history
