/*
 * Runs the ruva-cli commands that report on capture files or export them. ParseFileRequest checks
 * the shared arguments before a file is opened. LoadRequested then reads a file through
 * LoadCaptureFile and lays the --cursors values over the stored ones. The report commands hand
 * ReportEach a function that turns one loaded capture into lines; i2c, dump and measure do so
 * through RunReport. A loaded capture pairs the record as stored with the analyzer state built
 * from it: info prints from the record, the other reports work on the state. Bad arguments end in
 * kExitUsage, trouble with files or output in kExitFile.
 */
#include "cli/FileCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/acquisition/SourceMode.h"
#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdController.h"
#include "analyzer/decoders/LcdDecoder.h"
#include "analyzer/files/Cp1252.h"
#include "analyzer/files/Dump.h"
#include "analyzer/files/Export.h"
#include "analyzer/files/ExportSigrok.h"
#include "analyzer/measure/Measurements.h"
#include "cli/ChannelNames.h"
#include "cli/FileJson.h"
#include "cli/FileOutput.h"
#include "cli/Options.h"

namespace ruva::cli {

namespace files = ruva::analyzer::files;
using ruva::analyzer::TAnalyzerState;

namespace {

// The flag of each entry tells whether the option takes a value: --cursors is followed by A,B,
// --help stands alone.
constexpr TOptionSpec kReportOptions[] = {
    {"cursors", true}, {"format", true}, {"names", true}, {"help", false}};
constexpr TOptionSpec kLcdOptions[] = {{"cursors", true}, {"screen", false}, {"geometry", true},
                                       {"format", true},  {"names", true},   {"help", false}};
// Without --cursors, as info prints the cursors stored in the record, which an override of the
// state would not reach.
constexpr TOptionSpec kInfoOptions[] = {{"format", true}, {"names", true}, {"help", false}};

// The end of every report command's --help.
#define RUVA_FORMAT_HELP                                                          \
  "  --format json: one JSON document per file, each on one line, instead of\n"   \
  "  the text; it names the file, the source mode, the sample time and the\n"     \
  "  channels, and gives times in seconds beside the sample numbers.\n"           \
  "  --names NAMES: the channel names it uses as keys: i2c (SCL, SDA), lcd (E,\n" \
  "  RS, RW, D4..D7) or a list such as TX,RX for CH0, CH1, ...; CH0..CH7\n"       \
  "  otherwise (i2c and lcd name their channels).\n"
// Neither --cursors nor --format: an export covers the whole capture, and its form follows from
// the output options given.
constexpr TOptionSpec kExportOptions[] = {
    {"vcd", true}, {"csv", true}, {"sr", true}, {"names", true}, {"help", false}};

// A file command's arguments, checked before any file is read.
struct TFileRequest {
  TParsedArgs args;
  // Empty means that the cursors stored in each file stay in force; a pair applies to all files of
  // the command alike.
  std::optional<std::pair<std::int16_t, std::int16_t>> cursors;  // --cursors A,B
  bool json = false;                                             // --format json
  files::TChannelNames names = files::DefaultChannelNames();     // --names
};

// The report of one file: its lines, or with --format json its document.
using TReportOf =
    std::function<std::vector<std::string>(const TLoadedCapture&, const TJsonContext&)>;

// Parses the arguments and checks --cursors, --format, --names and the count
// of files (one, or with manyFiles at least one). defaultNames: the --names
// value that applies without one. Sets `status` and returns nothing when the
// command ends here (help or an error).
std::optional<TFileRequest> ParseFileRequest(std::span<const std::string> args,
                                             std::span<const TOptionSpec> specs, const char* usage,
                                             bool manyFiles, std::ostream& out, std::ostream& err,
                                             int& status, std::string_view defaultNames = {}) {
  // Either the parsed arguments or an exit status. The status means that the command is already
  // over, with help or a message printed, so it is passed on as it is.
  auto parsed = ParseCommandArgs(args, specs, usage, out, err);
  if (const int* ended = std::get_if<int>(&parsed)) {
    status = *ended;
    return std::nullopt;
  }
  // The arguments move into the request first, and the reference below points at them there;
  // `parsed` must not be read for them after this.
  TFileRequest request{std::get<TParsedArgs>(std::move(parsed)), std::nullopt};
  const TParsedArgs& a = request.args;
  // No file is an error for both kinds of command; two files are one only without manyFiles, as
  // for export.
  if (a.positional.empty() || (!manyFiles && a.positional.size() != 1)) {
    err << (manyFiles ? "ruva-cli: expected one or more capture files (see --help)\n"
                      : "ruva-cli: expected one capture file (see --help)\n");
    status = kExitUsage;
    return std::nullopt;
  }
  if (const auto text = a.Last("cursors")) {
    const auto cursors = ParseSamplePair(*text);
    if (!cursors) {
      err << "ruva-cli: --cursors takes two sample numbers 0..2047, as in --cursors 0,2047\n";
      status = kExitUsage;
      return std::nullopt;
    }
    // Both numbers are at most 2047 here, so narrowing to 16 bits keeps their values. The order is
    // kept as typed: 100,20 sets the first cursor to 100 and the second to 20.
    request.cursors = std::pair(static_cast<std::int16_t>(cursors->first),
                                static_cast<std::int16_t>(cursors->second));
  }
  if (const auto format = a.Last("format")) {
    // The format defaults to text; a word that is neither json nor text is refused instead of
    // falling back to it.
    request.json = SameWord(*format, "json");
    if (!request.json && !SameWord(*format, "text")) {
      err << "ruva-cli: --format takes text or json\n";
      status = kExitUsage;
      return std::nullopt;
    }
  }
  // A --names value replaces the command's default altogether: i2c starts from "i2c", and --names
  // TX,RX puts the list in its place.
  auto names = ChannelNamesOfOption(a.Last("names").value_or(std::string(defaultNames)));
  if (auto* message = std::get_if<std::string>(&names)) {
    err << "ruva-cli: " << *message << "\n";
    status = kExitUsage;
    return std::nullopt;
  }
  request.names = std::get<files::TChannelNames>(names);
  return request;
}

// Loads one file for a parsed request. On failure the message goes to stderr and nothing is
// returned; the caller decides whether to go on with the next file, as ReportEach does, or to
// stop, as RunExport does.
std::optional<TLoadedCapture> LoadRequested(const TFileRequest& request, const std::string& path,
                                            std::ostream& err) {
  auto loaded = LoadCaptureFile(path);
  if (auto* message = std::get_if<std::string>(&loaded)) {
    err << "ruva-cli: " << *message << "\n";
    return std::nullopt;
  }
  TLoadedCapture capture = std::get<TLoadedCapture>(std::move(loaded));
  // Only the state gets the new cursors; the record keeps those of the file. Reports that must
  // honour --cursors therefore have to read them from the state.
  if (request.cursors) {
    capture.state.Cursor1 = request.cursors->first;
    capture.state.Cursor2 = request.cursors->second;
  }
  return capture;
}

void PrintLines(std::ostream& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out << line << '\n';
}

// The report of every file: with one file the report alone, with several each
// under a line "==> FILE <==", an empty line between them; JSON documents one
// a line without those. A file that cannot be read is named on stderr and the
// others follow; the status is then kExitFile.
int ReportEach(const TFileRequest& request, std::ostream& out, std::ostream& err,
               const TReportOf& lines) {
  const std::vector<std::string>& files = request.args.positional;
  // Once a file fails, this stays kExitFile even if the files after it load, so a script sees that
  // the output is incomplete.
  int status = kExitOk;
  bool first = true;
  for (const std::string& path : files) {
    const auto capture = LoadRequested(request, path, err);
    if (!capture) {
      status = kExitFile;
      continue;
    }
    // The count is that of the files named, not of those readable: with two names, one of them
    // unreadable, the other's report still gets its header line.
    if (files.size() > 1 && !request.json) {
      if (!first) out << '\n';
      out << "==> " << path << " <==\n";
    }
    // Cleared only after a file has loaded. If the first of three files cannot be read, the second
    // one's header comes first in the output, with no empty line above it.
    first = false;
    PrintLines(out, lines(*capture, TJsonContext{path, request.names}));
    // Flushed per file, since a full disk or a closed pipe may show only when the buffer is
    // written out. It also puts this report out before the next file's message on stderr.
    out.flush();
    if (!out) return kExitFile;  // the caller says why
  }
  return status;
}

// text: the report's lines, json: its document.
int RunReport(std::span<const std::string> args, std::ostream& out, std::ostream& err,
              const char* usage, std::string_view defaultNames,
              std::vector<std::string> (*text)(const TLoadedCapture&),
              std::string (*json)(const TJsonContext&, const TLoadedCapture&)) {
  // Stays kExitOk unless ParseFileRequest ends the command, which writes the exit status here; it
  // is read only when no request came back.
  int status = kExitOk;
  const auto request = ParseFileRequest(args, kReportOptions, usage, /*manyFiles=*/true, out, err,
                                        status, defaultNames);
  if (!request) return status;
  // The lambda holds `request` by reference, which works because ReportEach calls it before
  // returning. Only the form asked for is computed, and a JSON document counts as a report of one
  // line.
  return ReportEach(*request, out, err, [&](const TLoadedCapture& c, const TJsonContext& at) {
    return request->json ? std::vector<std::string>{json(at, c)} : text(c);
  });
}

// Strips spaces at both ends, no other white space; a text of nothing but spaces becomes empty.
// The length is last - first + 1: in "  5 ns " these are 2 and 5, which leaves four characters.
std::string Trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// A text of the file (code page 1252) as printed: UTF-8, a control character
// (which could steer the terminal) as "?", the tab kept.
std::string Printable(std::string_view bytes) {
  // Replaced while the text is still one byte per character. After the conversion to UTF-8 a
  // character may take several bytes, and a test byte by byte would hit parts of valid ones.
  std::string safe(bytes);
  for (char& c : safe) {
    const char32_t ch = files::Cp1252Char(static_cast<unsigned char>(c));
    // Tests the decoded character, not the byte: bytes from 0x80 to 0x9F that code page 1252 gives
    // a printable character, such as the euro sign at 0x80, pass. The ranges are the C0 controls,
    // DEL and the C1 controls.
    if ((ch < 0x20 && ch != '\t') || (ch >= 0x7F && ch < 0xA0)) c = '?';
  }
  return files::Cp1252ToUtf8(safe);
}

// The remark's lines, printable; none for no remark. CR LF between lines; a
// lone CR or LF breaks the line too, as in the window.
std::vector<std::string> RemarkLines(const files::TCaptureRecord& r) {
  const std::string& remark = r.Remarks.Str();
  std::vector<std::string> lines;
  if (remark.empty()) return lines;
  std::size_t from = 0;
  // The <= lets a remark that ends in a line break yield a last empty line: "A" CR LF has size 3,
  // the first round sets `from` to 3, and the second adds the empty line. Without a break at the
  // end, `from` goes to size + 1 and the loop stops.
  while (from <= remark.size()) {
    auto end = remark.find_first_of("\r\n", from);
    if (end == std::string::npos) end = remark.size();
    lines.push_back(Printable(std::string_view(remark).substr(from, end - from)));
    // Steps over CR LF as one break, otherwise over a single character. With "A" CR LF "B" the
    // break is at 1 and the next line starts at 3; a step of 1 would add an empty line between
    // them. At the end of the text the comparison fails and the step of 1 ends the loop.
    from = end + (remark.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// The text form of info, taken from the record alone, so it shows what the file stores. Texts from
// the file go through Printable before they are printed; those of the built-in tables only lose
// their padding.
std::vector<std::string> InfoLines(const TLoadedCapture& c) {
  const files::TCaptureRecord& r = c.record;
  std::vector<std::string> lines;
  lines.push_back(
      "source mode:  " + std::to_string(r.SourceMode) + " (" +
      std::string(ruva::analyzer::SourceModeName(ruva::analyzer::SourceModeOf(r.SourceMode))) +
      ")");
  lines.push_back("trigger word: " + Printable(r.TriggerText.Str()));
  lines.push_back("sample clock: " + Trimmed(ruva::analyzer::kClockTable[r.ClockIndex].text));
  // The index counts blocks of kPreTriggerBlock samples, so index 0 puts the trigger at sample 0
  // and index 2 at two blocks.
  lines.push_back("pre-trigger:  " + Trimmed(ruva::analyzer::kPreTriggerTexts[r.PreTriggerIndex]) +
                  " (trigger at sample " +
                  std::to_string(r.PreTriggerIndex * ruva::analyzer::kPreTriggerBlock) + ")");
  lines.push_back("cursors:      " + std::to_string(r.Cursor1) + ", " + std::to_string(r.Cursor2));
  lines.push_back("view:         " + std::to_string(r.ViewFirst) + ".." +
                  std::to_string(r.ViewLast));
  const std::vector<std::string> remark = RemarkLines(r);
  if (remark.empty()) {
    lines.push_back("remark:       (none)");
    return lines;
  }
  lines.push_back("remark:");
  for (const std::string& line : remark) lines.push_back("  " + line);
  return lines;
}

// The JSON form of info, with the trigger word and remark cleaned in the same way as in the text
// form.
std::string InfoDocument(const TJsonContext& at, const TLoadedCapture& c) {
  // Its lines joined by LF, whatever broke them in the file.
  std::string remark;
  const std::vector<std::string> lines = RemarkLines(c.record);
  // The separator goes before each line but the first, so a remark "A" CR LF "B" CR "C" becomes
  // three lines with two LF between them, and none is added at the end.
  for (std::size_t i = 0; i < lines.size(); ++i) remark += (i > 0 ? "\n" : "") + lines[i];
  return InfoJson(at, c, Printable(c.record.TriggerText.Str()), remark);
}

}  // namespace

// Reads "A,B", split at the first comma, each part a number from 0 to the last sample. Without a
// comma, or with either part out of range, nothing is returned. The two are not sorted.
std::optional<std::pair<int, int>> ParseSamplePair(std::string_view text) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  constexpr int kLast = ruva::analyzer::kSampleCount - 1;
  const auto a = IntegerIn(text.substr(0, comma), 0, kLast);
  const auto b = IntegerIn(text.substr(comma + 1), 0, kLast);
  if (!a || !b) return std::nullopt;
  return std::pair(*a, *b);
}

// Returns the capture or a message that starts with the path, without the program's name, which
// the caller puts in front.
std::variant<TLoadedCapture, std::string> LoadCaptureFile(const std::string& path) {
  // Opened without blocking and checked on the open descriptor: a FIFO would
  // block the open until a writer comes, a device may never end.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // O_NOCTTY keeps a terminal named by mistake from becoming the controlling one. O_NONBLOCK makes
  // no difference to reading the regular files that pass the checks below.
  if (fd < 0) return path + ": cannot open: " + std::strerror(errno);
  struct stat st {};
  std::string refused;
  if (::fstat(fd, &st) != 0)
    refused = path + ": cannot open: " + std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    refused = path + ": is a directory, not a capture file";
  else if (!S_ISREG(st.st_mode))
    refused = path + ": not a regular file";
  // Room for exactly one record, which bounds the reading: bytes of a longer file beyond that size
  // are not read.
  std::vector<std::uint8_t> bytes(files::kCaptureRecordSize);
  std::size_t got = 0;
  // A read may deliver less than asked for, so it repeats until the record is full or the file
  // ends. If the descriptor was refused above, nothing is read; either way control reaches the
  // close.
  while (refused.empty() && got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    // A signal interrupted the call before it delivered anything; `got` is unchanged, so the same
    // read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refused = path + ": cannot read: " + std::strerror(errno);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Returned only after the close, so that a refused file does not leak its descriptor. The
  // message was built before it, as close may change errno.
  if (!refused.empty()) return refused;
  // Cut to what was really read, so that the parser sees the true length of a short file instead
  // of zeros filling up the record.
  bytes.resize(got);
  const files::TParsedRecord parsed = files::ParseCaptureRecord(bytes);
  if (!parsed.Record)
    return path + ": not a capture file: " + files::DescribeRecordError(parsed.Error);
  // The state starts out with its defaults and is then filled from the copy of the record that
  // travels with it.
  TLoadedCapture capture{*parsed.Record, {}};
  files::ApplyCaptureRecordToState(capture.record, capture.state);
  return capture;
}

// Works on the state, whose cursors bound the report. The "i2c" default makes SCL and SDA the
// channel names unless --names is given.
int RunI2c(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunReport(
      args, out, err,
      "usage: ruva-cli i2c FILE.DAT... [--cursors A,B] [--format json] [--names NAMES]\n"
      "  The I2C report (SCL = CH0, SDA = CH1) of the samples from the lower to\n"
      "  the higher cursor, as the analyzer's report pane shows it. The cursors\n"
      "  default to the file's.\n" RUVA_FORMAT_HELP,
      "i2c",
      [](const TLoadedCapture& c) { return ruva::analyzer::decoders::I2cReportLines(c.state); },
      I2cJson);
}

// Does not use RunReport, because --screen and --geometry need checks of their own between parsing
// and the first file.
int RunLcd(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  namespace decoders = ruva::analyzer::decoders;
  int status = kExitOk;
  const auto request = ParseFileRequest(
      args, kLcdOptions,
      "usage: ruva-cli lcd FILE.DAT... [--cursors A,B] [--screen [--geometry 16x2]]\n"
      "         [--format json] [--names NAMES]\n"
      "  The LCD 4-bit report (E = CH0, RS = CH1, WR = CH2, D4..D7 = CH4..CH7)\n"
      "  of the samples between the cursors, as the report pane shows it.\n"
      "  --screen: the text a display module shows after those writes instead,\n"
      "  one row a line, CGRAM and unknown codes as ?, then \"display off\" when\n"
      "  the display is off at the end of the range; --geometry: its size,\n"
      "  8x1, 16x1, 16x2 (the default), 16x4, 20x2, 20x4 or 40x2.\n" RUVA_FORMAT_HELP,
      /*manyFiles=*/true, out, err, status, "lcd");
  if (!request) return status;
  const TParsedArgs& a = request->args;
  // Holds the default size unless --geometry is given; an unknown size then leaves it empty, which
  // the next check reports. --geometry without --screen is refused too, since it would have no
  // effect.
  auto geometry = std::optional(decoders::kLcdDefaultGeometry);
  if (const auto text = a.Last("geometry")) geometry = decoders::ParseLcdGeometry(*text);
  if (!geometry || (a.Has("geometry") && !a.Has("screen"))) {
    err << "ruva-cli: --geometry goes with --screen and takes 8x1, 16x1, 16x2, 16x4, 20x2, 20x4 "
           "or 40x2\n";
    return kExitUsage;
  }
  const bool screen = a.Has("screen");
  const bool json = request->json;
  // Two switches give four forms: the list of writes or the resulting screen, each as text or
  // JSON. `geometry` is known to hold a value from here on.
  return ReportEach(*request, out, err, [&](const TLoadedCapture& c, const TJsonContext& at) {
    if (json)
      return std::vector<std::string>{screen ? LcdScreenJson(at, c, *geometry) : LcdJson(at, c)};
    if (!screen) return decoders::LcdReportLines(c.state);
    // Plays the writes between the cursors into a model of the display controller, then cuts the
    // rows of the chosen size out of it. The "display off" line comes after those rows, so it does
    // not shift them.
    const decoders::TLcdReplay replay = decoders::ReplayLcd(c.state);
    auto rows = decoders::ScreenText(replay.controller, *geometry);
    // The text stays in the RAM while the display is off; say that it is dark.
    if (!replay.controller.DisplayOn()) rows.emplace_back("display off");
    return rows;
  });
}

int RunDump(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunReport(
      args, out, err,
      "usage: ruva-cli dump FILE.DAT... [--cursors A,B] [--format json] [--names NAMES]\n"
      "  The capture settings and the samples between the cursors as numbers,\n"
      "  as the report pane shows the dump.\n" RUVA_FORMAT_HELP,
      "",
      [](const TLoadedCapture& c) {
        // The trigger word comes from the file's bytes, so it is made printable here before it
        // goes into the lines; the JSON form below does the same.
        return files::DumpLines(c.state, Printable(files::LoadedSettings(c.record).TriggerText));
      },
      [](const TJsonContext& at, const TLoadedCapture& c) {
        return DumpJson(at, c, Printable(files::LoadedSettings(c.record).TriggerText));
      });
}

int RunMeasure(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunReport(
      args, out, err,
      "usage: ruva-cli measure FILE.DAT... [--cursors A,B] [--format json]\n"
      "         [--names NAMES]\n"
      "  Per channel between the cursors, as Analyze > Measure shows them: the\n"
      "  edges, period, frequency and duty, and the total, shortest and longest\n"
      "  time high and low (a glitch is the shortest pulse). Times count samples\n"
      "  with an external clock and in STATE.\n" RUVA_FORMAT_HELP,
      "",
      [](const TLoadedCapture& c) {
        // The range is taken from the state, where --cursors has already replaced the file's
        // cursors if it was given.
        return ruva::analyzer::measure::MeasureReport(c.state, c.state.Cursor1, c.state.Cursor2);
      },
      MeasureJson);
}

int RunInfo(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  int status = kExitOk;
  const auto request = ParseFileRequest(
      args, kInfoOptions,
      "usage: ruva-cli info FILE.DAT... [--format json] [--names NAMES]\n"
      "  The settings, cursors, view and remark stored in a capture file.\n" RUVA_FORMAT_HELP,
      /*manyFiles=*/true, out, err, status);
  if (!request) return status;
  const bool json = request->json;
  return ReportEach(*request, out, err, [json](const TLoadedCapture& c, const TJsonContext& at) {
    return json ? std::vector<std::string>{InfoDocument(at, c)} : InfoLines(c);
  });
}

// Checks all outputs against each other before the capture is loaded, so a usage error leaves no
// output written. The outputs are then made one by one, and the first failure ends the command;
// those written before it stay.
int RunExport(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  int status = kExitOk;
  const auto request = ParseFileRequest(
      args, kExportOptions,
      "usage: ruva-cli export FILE.DAT [--vcd OUT.vcd] [--csv OUT.csv] [--sr OUT.sr [--names "
      "NAMES]]\n"
      "  The 2048 samples as a value change dump (one wire per channel CH0..CH7,\n"
      "  the time unit the sample period), as CSV (sample, time in us, CH0..CH7)\n"
      "  or as a sigrok session that PulseView and sigrok-cli open, or all three.\n"
      "  With an external clock one time unit is one sample, and a session holds\n"
      "  no sample rate. \"-\" writes to stdout (one of them).\n"
      "  --names: the session's channel names: i2c (SCL, SDA), lcd (E, RS, RW,\n"
      "  D4..D7) or a list such as TX,RX; CH0..CH7 otherwise.\n",
      /*manyFiles=*/false, out, err, status);
  if (!request) return status;
  enum class EFormat { Vcd, Csv, Sr };
  std::vector<std::pair<std::string, EFormat>> outputs;
  // The outputs follow this fixed order, not that of the command line: --sr A --vcd B writes B
  // first.
  for (const auto& [name, format] : {std::pair("vcd", EFormat::Vcd), std::pair("csv", EFormat::Csv),
                                     std::pair("sr", EFormat::Sr)})
    if (const auto path = request->args.Last(name)) outputs.emplace_back(*path, format);
  if (outputs.empty()) {
    err << "ruva-cli: export needs --vcd OUT.vcd, --csv OUT.csv or --sr OUT.sr\n";
    return kExitUsage;
  }
  // Compares each pair once: with three outputs these are 0-1, 0-2 and 1-2.
  for (std::size_t i = 0; i < outputs.size(); ++i)
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      // Receives the error when the paths cannot be compared, for instance because the outputs do
      // not exist yet; equivalent() then returns false instead of throwing. For existing files it
      // also finds one file under two names, such as a link, which the comparison of the strings
      // misses.
      std::error_code ec;
      if (outputs[i].first == "-" && outputs[j].first == "-") {
        err << "ruva-cli: two exports to - would mix on stdout; write all but one to a file\n";
        return kExitUsage;
      }
      if (outputs[i].first == outputs[j].first ||
          std::filesystem::equivalent(outputs[i].first, outputs[j].first, ec)) {
        err << "ruva-cli: two exports name the same file " << outputs[i].first << "\n";
        return kExitUsage;
      }
    }
  const files::TChannelNames* names = &request->names;
  const auto capture = LoadRequested(*request, request->args.positional[0], err);
  if (!capture) return kExitFile;
  for (const auto& [path, format] : outputs) {
    // Each output is built whole in memory before its file is touched, so a session that cannot be
    // built leaves that file alone.
    std::string bytes;
    if (format == EFormat::Sr) {
      auto session = files::SigrokSessionBytes(ruva::analyzer::CaptureOf(capture->state), *names);
      if (!session) {
        err << "ruva-cli: " << session.Error() << "\n";
        return kExitFile;
      }
      const auto& data = session.Value();
      bytes.assign(data.begin(), data.end());
    } else {
      const ruva::analyzer::TCapture value = ruva::analyzer::CaptureOf(capture->state);
      bytes = format == EFormat::Vcd ? files::VcdText(value) : files::CsvText(value);
    }
    if (path == "-") {
      out << bytes;
      continue;
    }
    if (const auto failure = WriteWholeFile(path, bytes)) {
      err << "ruva-cli: " << *failure << "\n";
      return kExitFile;
    }
  }
  // What went to "-" may still sit in the buffer; without the flush a failed write could go
  // unnoticed and the command would report success.
  out.flush();
  return out ? kExitOk : kExitFile;
}

}  // namespace ruva::cli
