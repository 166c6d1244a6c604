/*
 * Applies a stop rule to one capture after another and converts captures between analyzer state,
 * history entry and file record. Next makes the report lines if the condition reads them, passes
 * them to the rule with the samples and, for Change, keeps both for the following call, so
 * captures have to come in their order of arrival. EntryOfState turns a state into an entry;
 * StateOfEntry goes the other way through RecordOfEntry.
 */
#include "analyzer/history/CaptureWatch.h"

#include <cstdio>

#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/acquisition/SourceMode.h"
#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdDecoder.h"

namespace ruva::analyzer::history {

namespace {

// Works on a copy, so the caller's cursors stay where they are.
TAnalyzerState WholeBuffer(const TAnalyzerState& s) {
  TAnalyzerState whole = s;
  whole.Cursor1 = 0;
  whole.Cursor2 = kSampleCount - 1;
  return whole;
}

}  // namespace

std::vector<std::string> WholeReport(const TAnalyzerState& s, const std::vector<EReportKind>& kinds,
                                     const TExtraReport& extra) {
  const TAnalyzerState whole = WholeBuffer(s);
  std::vector<std::string> lines;
  for (EReportKind kind : kinds) {
    // A kind listed twice gives its lines twice, since the list is followed as it stands.
    auto part = kind == EReportKind::I2c ? decoders::I2cReportLines(whole) : decoders::LcdReportLines(whole);
    lines.insert(lines.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }
  if (extra) {
    auto part = extra(whole);
    lines.insert(lines.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }
  return lines;
}

std::string FirstDecodedLine(const std::vector<std::string>& report) {
  // The test for an empty line comes first because line[0] is read after it.
  for (const std::string& line : report)
    if (!line.empty() && line[0] != '*') return line;
  return {};
}

TCaptureWatch::TCaptureWatch(TStopRule rule, std::vector<EReportKind> kinds, TExtraReport extra)
    : m_rule(std::move(rule)), m_kinds(std::move(kinds)), m_extra(std::move(extra)) {
  // Without this default a ReportMatch would have no lines to search. Change needs none, as it can
  // still compare the samples.
  if (m_rule.Condition().kind == EStopKind::ReportMatch && m_kinds.empty() && !m_extra)
    m_kinds.push_back(EReportKind::I2c);
}

// Glitch and DeadLine look at samples alone, so for them the decoders are not run at all.
bool TCaptureWatch::ReadsReport() const {
  const EStopKind kind = m_rule.Condition().kind;
  return (kind == EStopKind::ReportMatch || kind == EStopKind::Change) && (!m_kinds.empty() || m_extra);
}

std::optional<std::string> TCaptureWatch::Next(const TAnalyzerState& s) {
  std::vector<std::string> report;
  if (ReadsReport()) report = WholeReport(s, m_kinds, m_extra);
  // Both facts only point at their data, so they are good for this call only. If no report was
  // made, the list is empty rather than null, and two empty lists compare as equal.
  const TCaptureFacts now{&s.Samples, &report};
  const TCaptureFacts before{&m_prevSamples, &m_prevReport};
  // The rule has to decide before the report is moved away below. On the first capture, or after
  // Restart, it gets null for the capture before.
  auto met = m_rule.Met(now, m_havePrev ? &before : nullptr);
  if (m_rule.Condition().kind == EStopKind::Change) {  // only Change looks back
    m_prevSamples = s.Samples;
    m_prevReport = std::move(report);
    m_havePrev = true;
  }
  return met;
}

std::string TCaptureWatch::Describe() const {
  const TStopCondition& c = m_rule.Condition();
  std::string reports;
  for (EReportKind k : m_kinds) reports += std::string(reports.empty() ? "" : ", ") + (k == EReportKind::I2c ? "I2C" : "LCD");
  if (m_extra) reports += std::string(reports.empty() ? "" : ", ") + "decoders";
  const std::string ch = "CH" + std::to_string(c.channel);
  switch (c.kind) {
    case EStopKind::Change:
      return reports.empty() ? "a change in the samples" : "a change in the samples or the report (" + reports + ")";
    case EStopKind::ReportMatch:
      return "a report line matching " + c.pattern + " (" + reports + ")";
    case EStopKind::Glitch:
      return "a pulse shorter than " + std::to_string(c.minSamples) + " samples on " + ch;
    case EStopKind::DeadLine:
      return "no edge on " + ch;
  }
  return {};
}

TCaptureEntry EntryOfState(const TAnalyzerState& s, ECaptureSource source, std::int64_t arrivalMs,
                           const std::string& triggerText, std::uint8_t clockIndex, std::uint8_t preTriggerIndex) {
  // The entry's number stays 0 until TCaptureHistory::Add assigns one.
  TCaptureEntry e;
  e.arrivalMs = arrivalMs;
  e.source = source;
  // A file holds modes 0..5 only; after a test pattern the window is in mode 0.
  e.sourceMode = IsCaptureMode(SourceModeOf(s.SourceMode)) ? s.SourceMode : ModeByte(TSourceMode::InternalClock);
  e.clockIndex = clockIndex;
  e.preTriggerIndex = preTriggerIndex;
  e.SetTriggerText(triggerText);
  e.samples = s.Samples;
  e.remarks = s.Remarks.Str();
  // The samples must be in the entry by now, because EntrySummary counts their edges when the I2C
  // report has no decoded line.
  e.summary = EntrySummary(e, FirstDecodedLine(WholeReport(s, {EReportKind::I2c})));
  return e;
}

files::TCaptureRecord RecordOfEntry(const TCaptureEntry& e, int cursor1, int cursor2, int viewFirst,
                                    int viewLast) {
  files::TCaptureRecord r;
  r.SourceMode = e.sourceMode;
  // The text as stored, without the padding of the fixed field.
  std::string text = e.TriggerText();
  while (!text.empty() && text.back() == ' ' && text != kExtTriggerText) text.pop_back();
  // The stripping stops once the text equals kExtTriggerText, so blanks at the end of that text
  // are kept.
  r.TriggerText = text;
  r.ClockIndex = e.clockIndex;
  r.PreTriggerIndex = e.preTriggerIndex;
  // The record holds 16-bit positions; sample positions 0 to 2047 fit.
  r.Cursor1 = static_cast<std::int16_t>(cursor1);
  r.Cursor2 = static_cast<std::int16_t>(cursor2);
  r.ViewFirst = static_cast<std::int16_t>(viewFirst);
  r.ViewLast = static_cast<std::int16_t>(viewLast);
  r.Samples = e.samples;
  r.Remarks = e.remarks;
  return r;
}

TAnalyzerState StateOfEntry(const TCaptureEntry& e) {
  TAnalyzerState s;
  files::ApplyCaptureRecordToState(RecordOfEntry(e), s);
  return s;
}

std::string NumberedFileName(const std::string& path, std::uint64_t number) {
  const auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory, so "out.d/RUN" with number 7 becomes
  // "out.d/RUN0007".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  char digits[24];
  // Four digits are a minimum: 12345 is written in full, and the largest 64-bit number has 20
  // digits, which fits the buffer.
  std::snprintf(digits, sizeof digits, "%04llu", static_cast<unsigned long long>(number));
  return path.substr(0, dot) + digits + path.substr(dot);
}

}  // namespace ruva::analyzer::history
