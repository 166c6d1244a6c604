/*
 * Decides whether a capture meets a stop condition, and compares two captures sample by sample or
 * their reports line by line. Make checks a condition once and compiles its pattern, so Met can
 * rely on a valid channel, length and regular expression each time it is called. For comparing,
 * TriggerSample finds a position to align on in each capture and BestShift estimates an offset
 * without a trigger; AlignedDifferences then lists what differs over the overlap. LineDiff works
 * on text alone. The functions keep no state between calls.
 */
#include "analyzer/history/StopCondition.h"

#include <re2/re2.h>

#include <algorithm>

namespace ruva::analyzer::history {

namespace {

// What RE2 lacks of the ECMAScript syntax, said by name; nothing otherwise.
std::optional<std::string> UnsupportedPart(const std::string& p) {
  // Inside a character class, parentheses and digits have no group meaning, so a pattern such as
  // "[(?=]" is not refused.
  bool inClass = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\' && i + 1 < p.size()) {
      // An escape is consumed as a pair, so an escaped backslash followed by 1 is no
      // backreference, and an escaped parenthesis does not open a lookahead.
      const char n = p[++i];
      if (!inClass && n >= '1' && n <= '9')
        return std::string("backreferences (\\") + n + ") are not supported";
      if (!inClass && n == 'k' && i + 1 < p.size() && p[i + 1] == '<')
        return std::string("named backreferences (\\k<...>) are not supported");
      continue;
    }
    if (c == '[')
      inClass = true;
    else if (c == ']')
      inClass = false;
    else if (!inClass && c == '(' && p.compare(i, 2, "(?") == 0) {
      // Only these four openings are refused; "(?:" and "(?<name>" go on to RE2, which judges them
      // itself.
      for (const char* look : {"(?=", "(?!", "(?<=", "(?<!"})
        if (p.compare(i, std::char_traits<char>::length(look), look) == 0)
          return std::string("lookahead and lookbehind (") + look + "...) are not supported";
    }
  }
  return std::nullopt;
}

}  // namespace

TResult<TStopRule> TStopRule::Make(const TStopCondition& condition) {
  TStopRule rule(condition);
  switch (condition.kind) {
    case EStopKind::ReportMatch:
      if (condition.pattern.empty()) return Fail("the regular expression is empty");
      if (const auto why = UnsupportedPart(condition.pattern))
        return Fail("not a usable regular expression: " + condition.pattern + " (" + *why + ")");
      {
        RE2::Options options;
        options.set_log_errors(false);  // the message goes to the user, not to stderr
        auto re = std::make_shared<const RE2>(condition.pattern, options);
        if (!re->ok())
          return Fail("not a regular expression: " + condition.pattern + " (" + re->error() + ")");
        // Met dereferences this pointer without a test, so a ReportMatch rule must not leave here
        // without a compiled expression.
        rule.m_regex = std::move(re);
      }
      break;
    case EStopKind::Glitch:
      // The comparison in Met is strict, so 2 is the smallest useful limit: it catches pulses of
      // one sample.
      if (condition.minSamples < 2 || condition.minSamples > ruva::link::kSampleCount)
        return Fail("a glitch is shorter than N samples, N from 2 to 2048");
      // A glitch needs a valid channel as well, so it shares the check below.
      [[fallthrough]];
    case EStopKind::DeadLine:
      if (condition.channel < 0 || condition.channel > 7) return Fail("the channel must be 0..7");
      break;
    case EStopKind::Change:
      break;
  }
  return rule;
}

std::optional<std::string> TStopRule::Met(const TCaptureFacts& now,
                                          const TCaptureFacts* before) const {
  const TStopCondition& c = m_condition;
  const std::string ch = "CH" + std::to_string(c.channel);
  switch (c.kind) {
    case EStopKind::Change:
      if (!before) return std::nullopt;
      // Samples are compared first, so when both samples and report differ, the reason given names
      // the samples. A missing buffer or report on either side counts as no difference.
      if (now.samples && before->samples && *now.samples != *before->samples)
        return std::string("differs from the capture before in its samples");
      if (now.report && before->report && *now.report != *before->report)
        return std::string("differs from the capture before in its report");
      return std::nullopt;
    case EStopKind::ReportMatch:
      if (!now.report) return std::nullopt;
      for (const std::string& line : *now.report)
        if (RE2::PartialMatch(line, *m_regex))
          return "report line matches " + c.pattern + ": " + line;
      return std::nullopt;
    case EStopKind::Glitch: {
      if (!now.samples) return std::nullopt;
      const auto pulse = ShortestPulse(*now.samples, c.channel);
      // If the shortest pulse reaches the limit, all the others do too, so testing one is enough.
      // With a limit of 3, a pulse of 2 samples stops and one of 3 does not.
      if (!pulse || pulse->length >= c.minSamples) return std::nullopt;
      return "glitch on " + ch + ": " + (pulse->high ? "high" : "low") + " for " +
             std::to_string(pulse->length) + (pulse->length == 1 ? " sample" : " samples") +
             " at sample " + std::to_string(pulse->start);
    }
    case EStopKind::DeadLine: {
      if (!now.samples) return std::nullopt;
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << c.channel);
      // Sample 0 sets the level; a single sample on the other level proves an edge.
      const std::uint8_t first = (*now.samples)[0] & bit;
      for (std::uint8_t s : *now.samples)
        if ((s & bit) != first) return std::nullopt;
      return "no edge on " + ch + " (" + (first ? "high" : "low") + " throughout)";
    }
  }
  return std::nullopt;
}

// Each edge closes the run that the previous edge opened. Levels 0 0 1 1 0 1 have edges at 2, 4
// and 5: the high run at 2 lasts 2 samples, then the low run at 4 lasts 1 and becomes the
// shortest. The last run is never closed, so it does not count.
std::optional<TPulse> ShortestPulse(const TSampleBuffer& samples, int channel) {
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << channel);
  std::optional<TPulse> shortest;
  int runStart = -1;  // the first run has no edge before it
  for (int i = 1; i < ruva::link::kSampleCount; ++i) {
    if ((samples[static_cast<std::size_t>(i)] & bit) ==
        (samples[static_cast<std::size_t>(i - 1)] & bit))
      continue;
    // The strict comparison keeps the earliest among pulses of equal length.
    if (runStart >= 0 && (!shortest || i - runStart < shortest->length))
      shortest =
          TPulse{runStart, i - runStart, (samples[static_cast<std::size_t>(runStart)] & bit) != 0};
    runStart = i;
  }
  return shortest;
}

std::vector<int> DifferingSamples(const TSampleBuffer& a, const TSampleBuffer& b) {
  std::vector<int> out;
  for (int i = 0; i < ruva::link::kSampleCount; ++i)
    if (a[static_cast<std::size_t>(i)] != b[static_cast<std::size_t>(i)]) out.push_back(i);
  return out;
}

std::optional<int> TriggerSample(const TSampleBuffer& samples, std::uint8_t value,
                                 std::uint8_t mask) {
  // A set mask bit means don't care, so the inverse holds the bits to compare: mask 0xFE leaves
  // only CH0.
  const std::uint8_t care = static_cast<std::uint8_t>(~mask);
  if (care == 0) return std::nullopt;
  // Starts at 1 because a match needs a sample before it that did not match; a word already
  // present at sample 0 counts only after it has gone and come back.
  for (int i = 1; i < ruva::link::kSampleCount; ++i) {
    const std::uint8_t now = samples[static_cast<std::size_t>(i)],
                       before = samples[static_cast<std::size_t>(i - 1)];
    if ((now & care) == (value & care) && (before & care) != (value & care)) return i;
  }
  return std::nullopt;
}

int BestShift(const TSampleBuffer& a, const TSampleBuffer& b) {
  constexpr int n = ruva::link::kSampleCount, most = n / 2;
  // One more than the worst possible count, so shift 0 is accepted first whatever the samples
  // hold.
  int best = 0, bestUnmatched = n + 1;
  for (int k = 0; k <= 2 * most; ++k) {
    const int shift =
        (k + 1) / 2 * (k % 2 ? 1 : -1);  // 0, 1, -1, 2, -2 ...: the smaller first among equals
    const int first = std::max(0, shift), last = std::min(n, n + shift);
    int unmatched = n - (last - first);  // the samples outside the overlap match nothing
    // Stops as soon as this shift can no longer win. A shift whose samples outside the overlap
    // already reach the best count is not compared at all.
    for (int j = first; j < last && unmatched < bestUnmatched; ++j)
      unmatched += b[static_cast<std::size_t>(j)] != a[static_cast<std::size_t>(j - shift)];
    // Strictly fewer, so the order of trial settles ties: 3 mismatches at shift 0 beat a perfect
    // overlap at shift 3, which also costs 3.
    if (unmatched < bestUnmatched) bestUnmatched = unmatched, best = shift;
  }
  return best;
}

TAlignedDiff AlignedDifferences(const TSampleBuffer& a, int atA, const TSampleBuffer& b, int atB) {
  TAlignedDiff d;
  d.shift = atB - atA;
  // With atA 100 and atB 130 the shift is 30: b's samples 30 to 2047 are compared with a's 0 to
  // 2017, an overlap of 2018. A shift of the buffer's length or more leaves nothing to compare.
  const int first = std::max(0, d.shift),
            last = std::min(ruva::link::kSampleCount, ruva::link::kSampleCount + d.shift);
  for (int j = first; j < last; ++j) {
    ++d.overlap;
    if (b[static_cast<std::size_t>(j)] != a[static_cast<std::size_t>(j - d.shift)])
      d.differing.push_back(j);
  }
  return d;
}

std::vector<std::string> LineDiff(const std::vector<std::string>& a,
                                  const std::vector<std::string>& b) {
  // Common head and tail first; the longest common subsequence of the rest.
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  // The tail may not reach into the head, or a line would be counted twice: {x} against {x, x} has
  // head 1 and tail 0, giving one kept and one added line.
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;
  const std::size_t n = a.size() - head - tail, m = b.size() - head - tail;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < head; ++i) out.push_back("  " + a[i]);
  constexpr std::size_t kMaxTable =
      4'000'000;  // beyond this the middle is shown as removed, then added
  // The table grows with the product of both lengths; 2000 by 2000 lines are still allowed and
  // take about 16 MB. With one side empty the other branch simply lists the remaining side.
  if (n * m <= kMaxTable && n > 0 && m > 0) {
    // Entry (i, j) is the length of the longest common subsequence from a's line i and b's line j
    // to the ends of the middle. The extra row and column of zeros stand for an exhausted side,
    // which is why filling runs backwards.
    std::vector<std::uint32_t> lcs((n + 1) * (m + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return lcs[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;)
      for (std::size_t j = m; j-- > 0;)
        at(i, j) = a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1
                                              : std::max(at(i + 1, j), at(i, j + 1));
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
      if (a[head + i] == b[head + j]) {
        out.push_back("  " + a[head + i]);
        // Walks forward along the longest match; on a tie the removal comes first, so a changed
        // line shows as "- old" and then "+ new".
        ++i, ++j;
      } else if (at(i + 1, j) >= at(i, j + 1)) {
        out.push_back("- " + a[head + i++]);
      } else {
        out.push_back("+ " + b[head + j++]);
      }
    }
    // At most one of these two loops has lines left, since the walk ends when either side is used
    // up.
    for (; i < n; ++i) out.push_back("- " + a[head + i]);
    for (; j < m; ++j) out.push_back("+ " + b[head + j]);
  } else {
    for (std::size_t i = 0; i < n; ++i) out.push_back("- " + a[head + i]);
    for (std::size_t j = 0; j < m; ++j) out.push_back("+ " + b[head + j]);
  }
  for (std::size_t i = a.size() - tail; i < a.size(); ++i) out.push_back("  " + a[i]);
  return out;
}

}  // namespace ruva::analyzer::history
