// The history of captures and the conditions that stop AUTO-REPT.

#include <gtest/gtest.h>

#include "analyzer/history/CaptureHistory.h"
#include "analyzer/history/StopCondition.h"

namespace ruva::analyzer::history {
namespace {

// Checks how captures are numbered, dropped, summarised and compared, and when a stop condition is
// met, with no window involved. The condition cases are rows of a table: builder functions make
// the samples, TStopRule::Make turns a row's settings into a rule, and Met judges one capture's
// facts, along with those of the capture before where the row has them. A row expects either no
// result or a piece of the reason text. The remaining tests cover settings that Make refuses and
// the comparisons of samples and of report lines.
TEST(CaptureHistory, KeepsTheNewestUpToItsCapacityWithNumbersThatGoOn) {
  TCaptureHistory h(1000);
  for (int i = 0; i < 1005; ++i) {
    TCaptureEntry e;
    e.samples[0] = static_cast<std::uint8_t>(i);
    h.Add(e);
  }
  EXPECT_EQ(h.Size(), 1000u);
  // Numbers start at 1, so the pass with i = 5 made number 6. Adding 1005 entries to room for 1000
  // drops numbers 1 to 5, which leaves 6 at index 0, the oldest end.
  EXPECT_EQ(h.At(0).number, 6u);
  EXPECT_EQ(h.At(0).samples[0], 5);
  EXPECT_EQ(h.Newest().number, 1005u);
  EXPECT_EQ(h.IndexOf(6), 0u);
  EXPECT_EQ(h.IndexOf(1005), 999u);
  EXPECT_EQ(h.IndexOf(5), std::nullopt);
  h.SetCapacity(10);
  EXPECT_EQ(h.Size(), 10u);
  // Shrinking drops from the oldest end as well: of 6 to 1005 the last ten stay, 996 to 1005.
  EXPECT_EQ(h.At(0).number, 996u);
  // The next number follows the last one given, not the size, so dropping entries does not bring
  // old numbers back.
  EXPECT_EQ(h.Add({}).number, 1006u);
  EXPECT_EQ(h.Size(), 10u);
  h.SetCapacity(0);  // at least one is kept
  EXPECT_EQ(h.Size(), 1u);
}

TEST(CaptureHistory, SummaryIsTheFirstDecodedLineOrTheEdges) {
  TCaptureEntry e;
  // 0x81 drives CH0 and CH7 together. Samples 0 to 9 alternate, which is nine edges, and the fall
  // from sample 9 to the zero after it is the tenth.
  for (int i = 0; i < 10; ++i) e.samples[static_cast<std::size_t>(i)] = i % 2 ? 0x81 : 0x00;
  EXPECT_EQ(EntrySummary(e, ""), "edges 10 0 0 0 0 0 0 10");
  EXPECT_EQ(EntrySummary(e, " START[1]\t@ 24us"), " START[1]\t@ 24us");
  e.SetTriggerText("XX01");
  EXPECT_EQ(e.TriggerText(), "XX01    ");
}

// One pulse on one channel, the other channels low. XOR inverts whatever level the fill left:
// WithPulse(3, 100, 2) raises samples 100 and 101 from 0 to 0x08, and with high false they would
// drop from 0x08 to 0. The caller keeps start + length within the buffer.
TSampleBuffer WithPulse(int channel, int start, int length, bool high = true) {
  TSampleBuffer s{};
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << channel);
  if (!high) s.fill(bit);
  for (int i = start; i < start + length; ++i) s[static_cast<std::size_t>(i)] ^= bit;
  return s;
}

// A square wave that begins low and changes level every half samples: Square(0, 5) has edges at 5,
// 10 and so on, and first differs from Square(0, 6) at sample 5. half divides, so it must not be
// 0.
TSampleBuffer Square(int channel, int half) {
  TSampleBuffer s{};
  for (int i = 0; i < ruva::link::kSampleCount; ++i)
    if ((i / half) % 2) s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(1u << channel);
  return s;
}

TStopCondition Cond(EStopKind kind, std::string pattern = "", int channel = 0, int minSamples = 2) {
  return {kind, std::move(pattern), channel, minSamples};
}

// A row owns its samples and lines because TCaptureFacts only points at them. Without
// beforeSamples the capture counts as the first one, and beforeReport is not used.
struct TConditionCase {
  const char* name;
  TStopCondition condition;
  TSampleBuffer samples;
  std::vector<std::string> report;
  std::optional<TSampleBuffer> beforeSamples;
  std::vector<std::string> beforeReport;
  const char* met;  // a part of the reason, or nullptr: not met
};

class StopConditions : public ::testing::TestWithParam<TConditionCase> {};

TEST_P(StopConditions, StopOnlyWhereTheyShould) {
  const TConditionCase& c = GetParam();
  auto made = TStopRule::Make(c.condition);
  ASSERT_TRUE(made.Ok()) << made.Error();
  const TStopRule& rule = made.Value();
  const TCaptureFacts now{&c.samples, &c.report};
  // Built even when there is no capture before, with null samples then; the call below passes
  // nullptr in that case, so the rule does not see this value.
  const TCaptureFacts before{c.beforeSamples ? &*c.beforeSamples : nullptr, &c.beforeReport};
  const auto met = rule.Met(now, c.beforeSamples ? &before : nullptr);
  if (!c.met) {
    // The streamed *met is evaluated only if the check fails, which means met holds a value, so an
    // empty optional is not dereferenced.
    EXPECT_EQ(met, std::nullopt) << *met;
  } else {
    ASSERT_TRUE(met.has_value());
    EXPECT_NE(met->find(c.met), std::string::npos) << *met;
  }
}

// ACK is also a part of NACK, so an unanchored search for ACK would find both of these address
// lines.
const std::vector<std::string> kAck{" START[1]\t@ 24us", "  ADDRESS[0]\t160 A0 10100000  ACK"};
const std::vector<std::string> kNack{" START[1]\t@ 24us", "  ADDRESS[0]\t160 A0 10100000  NACK"};

// A pulse must be shorter than minSamples: 2 samples under a limit of 3 are a glitch, 3 are not.
// It also needs an edge at both ends, so a run on samples 2046 and 2047 does not count, although 2
// is below 5. Patterns match anywhere in a line unless anchored, and ^NACK fails because the line
// begins with spaces. Square(0, 500) still has edges at 500, 1000, 1500 and 2000, so its line is
// live.
INSTANTIATE_TEST_SUITE_P(
    Table, StopConditions,
    ::testing::Values(TConditionCase{"ChangeNeedsACaptureBefore",
                                     Cond(EStopKind::Change),
                                     Square(0, 5),
                                     kAck,
                                     std::nullopt,
                                     {},
                                     nullptr},
                      TConditionCase{"ChangeSameCapture", Cond(EStopKind::Change), Square(0, 5),
                                     kAck, Square(0, 5), kAck, nullptr},
                      TConditionCase{"ChangeInSamples", Cond(EStopKind::Change), Square(0, 5), kAck,
                                     Square(0, 6), kAck, "samples"},
                      TConditionCase{"ChangeInReport", Cond(EStopKind::Change), Square(0, 5), kNack,
                                     Square(0, 5), kAck, "report"},
                      TConditionCase{"RegexMatches",
                                     Cond(EStopKind::ReportMatch, "NACK"),
                                     {},
                                     kNack,
                                     std::nullopt,
                                     {},
                                     "report line matches NACK:   ADDRESS[0]"},
                      TConditionCase{"RegexAnywhereInALine",
                                     Cond(EStopKind::ReportMatch, "A0 1010"),
                                     {},
                                     kAck,
                                     std::nullopt,
                                     {},
                                     "matches A0 1010"},
                      TConditionCase{"RegexNoMatch",
                                     Cond(EStopKind::ReportMatch, "^NACK"),
                                     {},
                                     kNack,
                                     std::nullopt,
                                     {},
                                     nullptr},
                      // The syntax users know from ECMAScript, as far as RE2 has it.
                      TConditionCase{"RegexClassesAndCounts",
                                     Cond(EStopKind::ReportMatch,
                                          R"(\[0\]\t\d{3} [[:xdigit:]]{2}\s+\w+ +N(?:ACK)$)"),
                                     {},
                                     kNack,
                                     std::nullopt,
                                     {},
                                     "matches"},
                      TConditionCase{"RegexAlternativesAnchored",
                                     Cond(EStopKind::ReportMatch, "^ (STOP|START)\\[1\\]\\t@"),
                                     {},
                                     kAck,
                                     std::nullopt,
                                     {},
                                     "START[1]"},
                      TConditionCase{"RegexLazyAndWordBoundary",
                                     Cond(EStopKind::ReportMatch, "A0.*?\\bNACK\\b"),
                                     {},
                                     kAck,
                                     std::nullopt,
                                     {},
                                     nullptr},
                      TConditionCase{"GlitchHigh",
                                     Cond(EStopKind::Glitch, "", 3, 3),
                                     WithPulse(3, 100, 2),
                                     {},
                                     std::nullopt,
                                     {},
                                     "glitch on CH3: high for 2 samples at sample 100"},
                      TConditionCase{"GlitchLow",
                                     Cond(EStopKind::Glitch, "", 1, 2),
                                     WithPulse(1, 7, 1, false),
                                     {},
                                     std::nullopt,
                                     {},
                                     "low for 1 sample at sample 7"},
                      TConditionCase{"PulseAsLongAsN",
                                     Cond(EStopKind::Glitch, "", 3, 3),
                                     WithPulse(3, 100, 3),
                                     {},
                                     std::nullopt,
                                     {},
                                     nullptr},
                      TConditionCase{"RunAtTheBufferEndIsNoPulse",
                                     Cond(EStopKind::Glitch, "", 0, 5),
                                     WithPulse(0, 2046, 2),
                                     {},
                                     std::nullopt,
                                     {},
                                     nullptr},
                      TConditionCase{"GlitchOnAnotherChannel",
                                     Cond(EStopKind::Glitch, "", 2, 3),
                                     WithPulse(3, 100, 1),
                                     {},
                                     std::nullopt,
                                     {},
                                     nullptr},
                      TConditionCase{"DeadLine",
                                     Cond(EStopKind::DeadLine, "", 5),
                                     Square(0, 5),
                                     {},
                                     std::nullopt,
                                     {},
                                     "no edge on CH5 (low throughout)"},
                      TConditionCase{"LiveLine",
                                     Cond(EStopKind::DeadLine, "", 0),
                                     Square(0, 500),
                                     {},
                                     std::nullopt,
                                     {},
                                     nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StopConditions, BadSettingsAreRefusedWithAReason) {
  // Make hands a bad pattern back as an error in its result, so callers look at Ok() before they
  // take Value().
  EXPECT_NE(
      TStopRule::Make(Cond(EStopKind::ReportMatch, "(unclosed")).Error().find("not a regular"),
      std::string::npos);
  EXPECT_FALSE(TStopRule::Make(Cond(EStopKind::ReportMatch, "")).Ok());
  // Channels run from 0 to 7, so 8 here and -1 below are the nearest values outside.
  EXPECT_FALSE(TStopRule::Make(Cond(EStopKind::Glitch, "", 8, 3)).Ok());
  // No pulse is shorter than one sample, so a limit of 1 could not be met.
  EXPECT_FALSE(TStopRule::Make(Cond(EStopKind::Glitch, "", 0, 1)).Ok());
  EXPECT_FALSE(TStopRule::Make(Cond(EStopKind::DeadLine, "", -1)).Ok());
}

// What RE2 does not have is refused by name; a pattern that makes a
// backtracking engine run for ever is matched at once.
TEST(StopConditions, PatternsWithoutALinearMatchAreRefusedAndNestedRepeatsEndAtOnce) {
  // Each pair is a pattern and a part of its refusal; an empty second string marks a pattern that
  // must be accepted. The last row shows that a plain text search for (?= would refuse too much.
  for (const auto& [pattern, says] : std::vector<std::pair<std::string, std::string>>{
           {"(A0) \\1", "backreferences (\\1)"},
           {"(?<n>A)\\k<n>", "named backreferences"},
           {"NACK(?=x)", "lookahead and lookbehind ((?="},
           {"(?<!x)NACK", "lookahead and lookbehind ((?<!"},
           {"[(?=]NACK\\\\", ""},  // inside a class, and an escaped backslash: plain characters
       }) {
    auto made = TStopRule::Make(Cond(EStopKind::ReportMatch, pattern));
    if (says.empty()) {
      EXPECT_TRUE(made.Ok()) << pattern << ": " << made.Error();
      continue;
    }
    ASSERT_FALSE(made.Ok()) << pattern;
    EXPECT_NE(made.Error().find(says), std::string::npos) << made.Error();
  }
  // No line holds a # or a lowercase x, and each ends in l, so none of the patterns below can
  // match. Failing is the costly case: for (.+)+# a backtracking engine tries every way to split
  // the line between the two repeats before it gives up.
  const std::vector<std::string> lines(2000,
                                       "  DATA[1]\t250 55 01010101  ACK - no hash in here at all");
  for (const char* pattern : {"(.+)+#", "([^#]+)+#", "(a|aa)+$", "(x+x+)+y"}) {
    const TStopRule rule = TStopRule::Make(Cond(EStopKind::ReportMatch, pattern)).Value();
    // A report match reads only the lines, so null samples and no capture before are enough.
    const TCaptureFacts now{nullptr, &lines};
    EXPECT_EQ(rule.Met(now, nullptr), std::nullopt) << pattern;
  }
}

TEST(Compare, DifferingSamplesAndLineDiff) {
  TSampleBuffer a{}, b{};
  b[3] = 1;
  // The last sample and the top channel bit, so a comparison that ends early or skips a channel
  // would show.
  b[2047] = 0x80;
  EXPECT_EQ(DifferingSamples(a, b), (std::vector<int>{3, 2047}));
  EXPECT_TRUE(DifferingSamples(a, a).empty());

  const std::vector<std::string> x{"* I2C", "", "A", "B", "C", "* END"};
  const std::vector<std::string> y{"* I2C", "", "A", "X", "C", "D", "* END"};
  // Two spaces mark a common line, - a line only in the first list, + one only in the second.
  // Where a line is replaced, the removed one comes first: B, then X.
  EXPECT_EQ(LineDiff(x, y), (std::vector<std::string>{"  * I2C", "  ", "  A", "- B", "+ X", "  C",
                                                      "+ D", "  * END"}));
  EXPECT_EQ(LineDiff(x, x).size(), x.size());
  EXPECT_EQ(LineDiff({}, {"new"}), std::vector<std::string>{"+ new"});
  EXPECT_EQ(LineDiff({"old"}, {}), std::vector<std::string>{"- old"});
}

}  // namespace
}  // namespace ruva::analyzer::history
