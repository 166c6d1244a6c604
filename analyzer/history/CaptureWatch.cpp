/*
 * Runs a stop condition over captures as they arrive and turns captures into history entries, file
 * records and remarks. For each capture, Next builds just the report lines the condition reads,
 * asks the rule, and under a Change condition keeps samples and lines for the following call, so
 * captures must be passed in order of arrival. EntryOfState condenses a state into an entry with a
 * summary line; RecordOfEntry and StateOfEntry lead back from an entry to a file record and to a
 * state.
 */
#include "analyzer/history/CaptureWatch.h"

#include <cstdio>

#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/acquisition/SourceMode.h"
#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdDecoder.h"
#include "analyzer/files/Cp1252.h"

namespace ruva::analyzer::history {

namespace {

// The I2C frames of the whole buffer, message by message ("A0 10 55 / A1 NACK"),
// at most about kMaxSummary characters; empty without a frame.
constexpr std::size_t kMaxSummary = 120;

// The length is tested before a byte is added, and one byte adds at most ten characters (" / A1
// NACK"), so the text can reach 130 characters, or 134 with the ellipsis. EntryOfState trims it to
// its final length.
std::string I2cFrames(const TCapture& c) {
  std::string out;
  for (const decoders::TI2cEvent& e : decoders::DecodeI2c(c, kWholeBuffer)) {
    if (out.size() > kMaxSummary) return out + " ...";
    if (e.kind == decoders::EI2cEvent::Byte) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      // A byte with frame 0 opens a new message, so the slash goes ahead of it except at the start
      // of the text: A0, 10, then A1 with frame 0 gives "A0 10 / A1".
      if (!out.empty() && e.frame == 0) out += " /";
      if (!out.empty()) out += ' ';
      out += kHex[e.value >> 4];
      out += kHex[e.value & 15];
      if (e.nack) out += " NACK";
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> NativeReport(const TCapture& c, const std::vector<EReportKind>& kinds) {
  std::vector<std::string> lines;
  for (EReportKind kind : kinds) {
    // Any kind other than I2c takes the LCD branch, so a new EReportKind needs a case of its own
    // here and in Describe.
    auto part = kind == EReportKind::I2c ? decoders::I2cReportLines(c, kWholeBuffer)
                                         : decoders::LcdReportLines(c, kWholeBuffer);
    lines.insert(lines.end(), std::make_move_iterator(part.begin()),
                 std::make_move_iterator(part.end()));
  }
  return lines;
}

TResult<std::vector<std::string>> WholeReport(const TCapture& c,
                                              const std::vector<EReportKind>& kinds,
                                              const TExtraReport& extra) {
  std::vector<std::string> lines = NativeReport(c, kinds);
  if (extra) {
    auto part = extra(c, kWholeBuffer);
    // A failure discards the native lines already gathered: the caller gets the whole report or an
    // error, not a shortened report.
    if (!part) return Fail(part.Error());
    lines.insert(lines.end(), std::make_move_iterator(part.Value().begin()),
                 std::make_move_iterator(part.Value().end()));
  }
  return lines;
}

std::string FirstDecodedLine(const std::vector<std::string>& report) {
  for (const std::string& line : report)
    if (!line.empty() && line[0] != '*') return line;
  return {};
}

TCaptureWatch::TCaptureWatch(TStopRule rule, std::vector<EReportKind> kinds, TExtraReport extra)
    : m_rule(std::move(rule)), m_kinds(std::move(kinds)), m_extra(std::move(extra)) {
  // This tests the members because the parameters have been moved from by now. A Change without
  // reports gets no default and compares samples alone.
  if (m_rule.Condition().kind == EStopKind::ReportMatch && m_kinds.empty() && !m_extra)
    m_kinds.push_back(EReportKind::I2c);
}

bool TCaptureWatch::ReadsReport() const {
  const EStopKind kind = m_rule.Condition().kind;
  // Glitch and DeadLine judge the samples alone, so no decoder runs for them.
  return (kind == EStopKind::ReportMatch || kind == EStopKind::Change) &&
         (!m_kinds.empty() || m_extra);
}

TResult<std::optional<std::string>> TCaptureWatch::Next(const TCapture& c) {
  std::vector<std::string> report;
  // Cleared before anything can fail, so that LastExtra does not hand out the lines of an earlier
  // capture.
  m_lastExtra.clear();
  if (ReadsReport()) {
    report = NativeReport(c, m_kinds);
    if (m_extra) {
      auto extra = m_extra(c, kWholeBuffer);
      if (!extra) return Fail(extra.Error());
      m_lastExtra = std::move(extra).Value();
      // Copied, not moved, because LastExtra still hands these lines out after the decision.
      report.insert(report.end(), m_lastExtra.begin(), m_lastExtra.end());
    }
  }
  // The facts only point at the samples and reports, so the rule must decide before the kept
  // capture is overwritten and the report moved away below.
  const TCaptureFacts now{&c.samples, &report};
  const TCaptureFacts before{&m_prevSamples, &m_prevReport};
  auto met = m_rule.Met(now, m_havePrev ? &before : nullptr);
  if (m_rule.Condition().kind == EStopKind::Change) {  // only Change looks back
    m_prevSamples = c.samples;
    m_prevReport = std::move(report);
    m_havePrev = true;
  }
  // An empty optional is a successful answer, "not met", and is distinct from the error returned
  // above.
  return TResult<std::optional<std::string>>(std::move(met));
}

std::string TCaptureWatch::Describe() const {
  const TStopCondition& c = m_rule.Condition();
  std::string reports;
  for (EReportKind k : m_kinds)
    reports += std::string(reports.empty() ? "" : ", ") + (k == EReportKind::I2c ? "I2C" : "LCD");
  if (m_extra) reports += std::string(reports.empty() ? "" : ", ") + "decoders";
  const std::string ch = "CH" + std::to_string(c.channel);
  switch (c.kind) {
    case EStopKind::Change:
      return reports.empty() ? "a change in the samples"
                             : "a change in the samples or the report (" + reports + ")";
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
                           const std::string& triggerText, std::uint8_t clockIndex,
                           std::uint8_t preTriggerIndex,
                           const std::vector<std::string>& decoderLines) {
  // The fields number, condition and met keep their defaults here; the history sets the number
  // when the entry is added.
  TCaptureEntry e;
  e.arrivalMs = arrivalMs;
  e.source = source;
  // A file holds modes 0..5 only; after a test pattern the window is in mode 0.
  e.sourceMode = IsCaptureMode(SourceModeOf(s.SourceMode)) ? s.SourceMode
                                                           : ModeByte(TSourceMode::InternalClock);
  e.clockIndex = clockIndex;
  e.preTriggerIndex = preTriggerIndex;
  e.SetTriggerText(triggerText);
  e.samples = s.Samples;
  e.remarks = s.Remarks.Str();
  std::string telling = I2cFrames(CaptureOf(s));
  // The decoders write UTF-8; an entry's summary is in the files' code page.
  if (telling.empty()) telling = files::Utf8ToCp1252(FirstDecodedLine(decoderLines));
  // The text has one byte per character by now, so the cut cannot split one. A text of 121 to 124
  // bytes stays whole, since 120 plus the four of " ..." would not be shorter; one of 134 ends at
  // 124.
  if (telling.size() > kMaxSummary + 4) telling = telling.substr(0, kMaxSummary) + " ...";
  // This must come after the samples are set, because without a telling text EntrySummary counts
  // their edges.
  e.summary = EntrySummary(e, telling);
  return e;
}

files::TCaptureRecord RecordOfEntry(const TCaptureEntry& e, int cursor1, int cursor2, int viewFirst,
                                    int viewLast) {
  files::TCaptureRecord r;
  r.SourceMode = e.sourceMode;
  // The text as stored, without the padding of the fixed field.
  std::string text = e.TriggerText();
  while (!text.empty() && text.back() == ' ' && text != kExtTriggerText) text.pop_back();
  r.TriggerText = text;
  r.ClockIndex = e.clockIndex;
  r.PreTriggerIndex = e.preTriggerIndex;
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
  // Going through the file record gives a history entry its settings by the same routine that
  // applies a capture record.
  files::ApplyCaptureRecordToState(RecordOfEntry(e), s);
  return s;
}

std::string SavedRemark(const TCaptureEntry& e) {
  std::string line = "History #" + std::to_string(e.number) + ", " + SourceName(e.source);
  if (!e.condition.empty()) line += " until " + e.condition;
  if (!e.met.empty()) line += ": met " + e.met;
  std::string remark = e.remarks;
  if (!remark.empty()) remark += "\r\n";
  // Only the new line is converted; the kept remark is in the code page already.
  remark += files::RemarkOfUtf8(line);
  // The cut takes from the end, so the history line is shortened before the kept remark loses
  // anything.
  if (remark.size() > files::kRemarkCapacity) remark.resize(files::kRemarkCapacity);
  // Never a CR without its LF at the cut.
  if (!remark.empty() && remark.back() == '\r') remark.pop_back();
  return remark;
}

std::string NumberedFileName(const std::string& path, std::uint64_t number) {
  const auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  // A dot in a directory name starts no extension: in "a.b/RUN" the dot at 1 lies before the slash
  // at 3, so the number goes at the end, "a.b/RUN0007".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  char digits[24];
  // Four is the minimum width, so 12345 keeps its five digits; the largest 64-bit number has 20,
  // which fits the buffer with its terminator.
  std::snprintf(digits, sizeof digits, "%04llu", static_cast<unsigned long long>(number));
  return path.substr(0, dot) + digits + path.substr(dot);
}

}  // namespace ruva::analyzer::history
