/*
 * Turns the parsed capture options into one stop condition with its report kinds, capture limit
 * and keep flag. Lone companion options are refused first, then more than one condition; after
 * that the single condition is filled in, the report kinds are checked against it, and the rule is
 * built. The outcome is a request, an empty optional when no condition was given, or a message for
 * the user.
 */
#include "cli/UntilOptions.h"

#include <algorithm>

namespace ruva::cli {

namespace hist = ruva::analyzer::history;

namespace {

// "CH2", "ch2" or "2".
std::optional<int> Channel(std::string text) {
  // Only a text longer than the prefix loses it: "ch2" becomes "2", while a bare "ch" stays whole
  // and is not a number.
  if (text.size() > 2 && SameWord(text.substr(0, 2), "ch")) text = text.substr(2);
  return IntegerIn(text, 0, 7);
}

}  // namespace

std::variant<std::optional<TUntilRequest>, std::string> UntilOfArgs(const TParsedArgs& a,
                                                                    hist::TExtraReport extra) {
  int conditions = 0;
  for (const char* name : {"until", "until-change", "glitch", "dead-line"})
    conditions += a.Has(name);
  if (conditions == 0) {
    for (const char* name : {"report", "max", "keep"})
      if (a.Has(name))
        return "--" + std::string(name) + " needs --until, --until-change, --glitch or --dead-line";
    return std::optional<TUntilRequest>();
  }
  if (conditions > 1)
    return std::string("give one of --until, --until-change, --glitch and --dead-line");

  hist::TStopCondition c;
  if (const auto regex = a.Last("until")) {
    c.kind = hist::EStopKind::ReportMatch;
    c.pattern = *regex;
  } else if (a.Has("until-change")) {
    c.kind = hist::EStopKind::Change;
  } else if (const auto g = a.Last("glitch")) {
    c.kind = hist::EStopKind::Glitch;
    const auto colon = g->find(':');
    // Without a colon both parts stay empty and the one message below covers it; "ch3:16" gives
    // channel 3 and 16 samples.
    const auto ch = colon == std::string::npos ? std::nullopt : Channel(g->substr(0, colon));
    const auto n =
        colon == std::string::npos ? std::nullopt : IntegerIn(g->substr(colon + 1), 2, 2048);
    if (!ch || !n)
      return std::string("--glitch takes CH:N, a channel 0..7 and a length of 2..2048 samples");
    c.channel = *ch;
    c.minSamples = *n;
  } else {
    c.kind = hist::EStopKind::DeadLine;
    // The other three conditions are ruled out here, so dead-line is the one given and Last is
    // dereferenced untested.
    const auto ch = Channel(*a.Last("dead-line"));
    if (!ch) return std::string("--dead-line takes a channel 0..7");
    c.channel = *ch;
  }
  std::vector<hist::EReportKind> kinds;
  // Walks the options themselves since --report may be repeated; a kind given twice is kept once.
  for (const auto& [name, value] : a.options) {
    if (name != "report") continue;
    hist::EReportKind kind;
    if (SameWord(value, "i2c"))
      kind = hist::EReportKind::I2c;
    else if (SameWord(value, "lcd"))
      kind = hist::EReportKind::Lcd;
    else
      return "--report takes i2c or lcd, not '" + value + "'";
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  if (!kinds.empty() && c.kind != hist::EStopKind::ReportMatch && c.kind != hist::EStopKind::Change)
    return std::string("--report goes with --until or --until-change");
  auto rule = hist::TStopRule::Make(c);
  if (!rule) return "--until: " + rule.Error();
  TUntilRequest request{
      hist::TCaptureWatch(std::move(rule).Value(), std::move(kinds), std::move(extra)), 0,
      a.Has("keep")};
  if (const auto m = a.Last("max")) {
    const auto n = IntegerIn(*m, 1, 1'000'000);
    if (!n) return std::string("--max takes 1..1000000");
    request.max = *n;
  }
  return std::optional<TUntilRequest>(std::move(request));
}

}  // namespace ruva::cli
