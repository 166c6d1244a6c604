/*
 * Decides from the -o text where capture files go, and builds the JSON line that reports one
 * capture. CaptureOutputOf gives either the target or, as the variant's string, the message that
 * refuses it; a folder target ends in "/" so that FolderCaptureName can append the file name
 * directly. CaptureJsonLine only reads the state and the watch it is pointed to, and writes its
 * keys even where a value is null, so scripts find the same members on each line.
 */
#include "cli/CaptureJson.h"

#include <sys/stat.h>

#include <algorithm>

#include "analyzer/acquisition/SourceMode.h"
#include "analyzer/files/Export.h"
#include "cli/Json.h"

namespace ruva::cli {

namespace files = ruva::analyzer::files;
namespace hist = ruva::analyzer::history;
namespace srd = ruva::analyzer::srd;

std::variant<TCaptureOutput, std::string> CaptureOutputOf(const std::string& o,
                                                          const TParsedArgs& a,
                                                          bool stdoutIsTerminal) {
  if (o == "-") {
    if (stdoutIsTerminal)
      return std::string(
          "-o - writes the capture file to standard output, which is a terminal here; "
          "redirect it to a file or a pipe");
    if (a.Has("format") && SameWord(*a.Last("format"), "json"))
      return std::string("-o - and --format json would mix on stdout; write the capture to a file");
    if (a.Has("keep")) return std::string("--keep writes numbered files and cannot go with -o -");
    return TCaptureOutput{TCaptureOutput::EKind::Stdout, o};
  }
  struct stat st {};
  const bool isFolder = ::stat(o.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (o.back() == '/' || isFolder) {
    // A trailing slash asks for a folder, so a path that is not one is refused here and not
    // created. "runs" without the slash becomes a folder target only if that folder exists, else a
    // file named "runs".
    if (!isFolder) return o + ": no such folder";
    return TCaptureOutput{TCaptureOutput::EKind::Folder, o.back() == '/' ? o : o + "/"};
  }
  return TCaptureOutput{TCaptureOutput::EKind::File, o};
}

std::string FolderCaptureName(const std::string& folder, int number) {
  return hist::NumberedFileName(folder + "CAPTURE.DAT", static_cast<std::uint64_t>(number));
}

namespace {

const char* ConditionName(hist::EStopKind kind) {
  switch (kind) {
    case hist::EStopKind::ReportMatch:
      return "until";
    case hist::EStopKind::Change:
      return "until-change";
    case hist::EStopKind::Glitch:
      return "glitch";
    case hist::EStopKind::DeadLine:
      return "dead-line";
  }
  return "";
}

void StringOrNull(TJsonWriter& w, std::string_view key, const std::optional<std::string>& text) {
  w.Key(key);
  if (text)
    w.String(*text);
  else
    w.Null();
}

}  // namespace

std::string CaptureJsonLine(const TCaptureReport& r, const files::TChannelNames& names) {
  // r.state must point to a state; r.watch may be null, which makes "condition" null.
  const ruva::analyzer::TAnalyzerState& s = *r.state;
  TJsonWriter w;
  w.BeginObject();
  StringOrNull(w, "file", r.file);
  w.Key("capture").Int(r.number);
  w.Key("status").Int(s.StatusByte);
  // The status byte as a character where it is one ("D" for done).
  w.Key("status_text");
  // 0x44 gives "D". Control codes, 0x7F and bytes from 0x80 up give null, as they are no printable
  // ASCII; the number stays in "status".
  if (s.StatusByte >= 0x20 && s.StatusByte < 0x7F)
    w.String(std::string(1, static_cast<char>(s.StatusByte)));
  else
    w.Null();
  w.Key("condition");
  if (r.watch) {
    w.BeginObject();
    w.Key("kind").String(ConditionName(r.watch->Rule().Condition().kind));
    w.Key("text").String(r.watch->Describe());
    w.EndObject();
  } else {
    w.Null();
  }
  w.Key("met").Bool(r.met.has_value());
  StringOrNull(w, "reason", r.met);
  // The matching line of --until: the reason reads "report line matches P: LINE".
  std::optional<std::string> line;
  if (r.met && r.watch && r.watch->Rule().Condition().kind == hist::EStopKind::ReportMatch) {
    const std::string head = "report line matches " + r.watch->Rule().Condition().pattern + ": ";
    // The head is cut off only where the reason really starts with it; if the wording of the
    // reason changes, "line" turns null and "reason" still carries the text.
    if (r.met->compare(0, head.size(), head) == 0) line = r.met->substr(head.size());
  }
  StringOrNull(w, "line", line);
  w.Key("elapsed_s").Number(r.elapsedSeconds);
  // A capture file holds modes 0..5; a test pattern is stored as mode 0.
  const std::uint8_t mode =
      ruva::analyzer::IsCaptureMode(ruva::analyzer::SourceModeOf(s.SourceMode)) ? s.SourceMode : 0;
  w.Key("source_mode").Int(mode);
  w.Key("source_mode_name")
      .String(ruva::analyzer::SourceModeName(ruva::analyzer::SourceModeOf(mode)));
  w.Key("sample_time_s");
  ruva::analyzer::TAnalyzerState shown = s;
  // The sample time is computed on a copy with the stored mode, so that it agrees with the
  // "source_mode" printed above. A period of 0 or less has no time to show and gives null.
  shown.SourceMode = mode;
  if (const std::int32_t us = ruva::analyzer::SamplePeriodUs(ruva::analyzer::CaptureOf(shown));
      us > 0)
    w.Number(us / 1e6);
  else
    w.Null();
  w.Key("channels").BeginArray();
  for (const std::string& n : names) w.String(n);
  w.EndArray();
  w.EndObject();
  return w.Text();
}

}  // namespace ruva::cli
