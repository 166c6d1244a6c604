#include "cli/FileCommands.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdController.h"
#include "analyzer/decoders/LcdDecoder.h"
#include "analyzer/files/Dump.h"
#include "analyzer/files/Export.h"
#include "analyzer/measure/Measurements.h"
#include "cli/FileOutput.h"
#include "cli/Options.h"

namespace ruva::cli {

namespace files = ruva::analyzer::files;
using ruva::analyzer::TAnalyzerState;

namespace {

using TLinesOf = std::vector<std::string> (*)(const TLoadedCapture&);

constexpr TOptionSpec kReportOptions[] = {{"cursors", true}, {"help", false}};
constexpr TOptionSpec kLcdOptions[] = {
    {"cursors", true}, {"screen", false}, {"geometry", true}, {"help", false}};
constexpr TOptionSpec kInfoOptions[] = {{"help", false}};
constexpr TOptionSpec kExportOptions[] = {{"vcd", true}, {"csv", true}, {"help", false}};

bool ParseCursor(std::string_view text, std::int16_t& cursor) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0 ||
      v >= ruva::analyzer::kSampleCount)
    return false;
  cursor = static_cast<std::int16_t>(v);
  return true;
}

// Parses the arguments, loads FILE and applies --cursors A,B. Sets `status`
// and returns nothing when the command ends here (help or an error).
std::optional<TLoadedCapture> Prepare(std::span<const std::string> args,
                                      std::span<const TOptionSpec> specs, const char* usage,
                                      std::ostream& out, std::ostream& err, int& status,
                                      TParsedArgs* parsedOut = nullptr) {
  auto parsed = ParseArgs(args, specs);
  if (auto* message = std::get_if<std::string>(&parsed)) {
    err << "ruva-cli: " << *message << "\n";
    status = kExitUsage;
    return std::nullopt;
  }
  const TParsedArgs& a = std::get<TParsedArgs>(parsed);
  if (a.Has("help")) {
    out << usage;
    status = kExitOk;
    return std::nullopt;
  }
  if (a.positional.size() != 1) {
    err << "ruva-cli: expected one capture file (see --help)\n";
    status = kExitUsage;
    return std::nullopt;
  }
  auto loaded = LoadCaptureFile(a.positional[0]);
  if (auto* message = std::get_if<std::string>(&loaded)) {
    err << "ruva-cli: " << *message << "\n";
    status = kExitFailed;
    return std::nullopt;
  }
  TLoadedCapture capture = std::get<TLoadedCapture>(std::move(loaded));
  if (const auto cursors = a.Last("cursors")) {
    const auto comma = cursors->find(',');
    if (comma == std::string::npos ||
        !ParseCursor(std::string_view(*cursors).substr(0, comma), capture.state.Cursor1) ||
        !ParseCursor(std::string_view(*cursors).substr(comma + 1), capture.state.Cursor2)) {
      err << "ruva-cli: --cursors takes two sample numbers 0..2047, as in --cursors 0,2047\n";
      status = kExitUsage;
      return std::nullopt;
    }
  }
  if (parsedOut) *parsedOut = a;
  return capture;
}

void PrintLines(std::ostream& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out << line << '\n';
}

int RunReport(std::span<const std::string> args, std::ostream& out, std::ostream& err,
              const char* usage, TLinesOf lines) {
  int status = kExitOk;
  const auto capture = Prepare(args, kReportOptions, usage, out, err, status);
  if (!capture) return status;
  PrintLines(out, lines(*capture));
  out.flush();
  return out ? kExitOk : kExitFailed;
}

const char* ModeName(std::uint8_t mode) {
  switch (mode) {
    case 0:
      return "internal clock";
    case 1:
      return "external clock, rising edge";
    case 2:
      return "external clock, falling edge";
    case 3:
      return "external trigger, rising edge";
    case 4:
      return "external trigger, falling edge";
    case 5:
      return "STATE";
  }
  return "unknown";
}

std::string Trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

}  // namespace

std::variant<TLoadedCapture, std::string> LoadCaptureFile(const std::string& path) {
  // Only a regular file: a FIFO blocks the open until a writer comes, a device
  // may never end.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) return path + ": is a directory, not a capture file";
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return path + ": not a regular file";
  std::ifstream in(path, std::ios::binary);
  if (!in) return path + ": cannot open the file";
  std::vector<std::uint8_t> bytes;
  bytes.resize(files::kCaptureRecordSize);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return path + ": read error";
  const files::TParsedRecord parsed = files::ParseCaptureRecord(bytes);
  if (!parsed.Record) return path + ": " + files::DescribeRecordError(parsed.Error);
  TLoadedCapture capture{*parsed.Record, {}};
  files::ApplyCaptureRecordToState(capture.record, capture.state);
  return capture;
}

int RunI2c(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunReport(
      args, out, err,
      "usage: ruva-cli i2c FILE.DAT [--cursors A,B]\n"
      "  The I2C report (SCL = CH0, SDA = CH1) of the samples from the lower to\n"
      "  the higher cursor, as the analyzer's report pane shows it. The cursors\n"
      "  default to the file's.\n",
      [](const TLoadedCapture& c) { return ruva::analyzer::decoders::I2cReportLines(c.state); });
}

int RunLcd(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  namespace decoders = ruva::analyzer::decoders;
  int status = kExitOk;
  TParsedArgs a;
  const auto capture =
      Prepare(args, kLcdOptions,
              "usage: ruva-cli lcd FILE.DAT [--cursors A,B] [--screen [--geometry 16x2]]\n"
              "  The LCD 4-bit report (E = CH0, RS = CH1, WR = CH2, D4..D7 = CH4..CH7)\n"
              "  of the samples between the cursors, as the report pane shows it.\n"
              "  --screen: the text a display module shows after those writes instead,\n"
              "  one row a line, CGRAM and unknown codes as ?, then \"display off\" when\n"
              "  the display is off at the end of the range; --geometry: its size,\n"
              "  8x1, 16x1, 16x2 (the default), 16x4, 20x2, 20x4 or 40x2.\n",
              out, err, status, &a);
  if (!capture) return status;
  auto geometry = std::optional(decoders::kLcdDefaultGeometry);
  if (const auto text = a.Last("geometry")) geometry = decoders::ParseLcdGeometry(*text);
  if (!geometry || (a.Has("geometry") && !a.Has("screen"))) {
    err << "ruva-cli: --geometry goes with --screen and takes 8x1, 16x1, 16x2, 16x4, 20x2, 20x4 "
           "or 40x2\n";
    return kExitUsage;
  }
  if (a.Has("screen")) {
    const decoders::TLcdReplay replay = decoders::ReplayLcd(capture->state);
    auto rows = decoders::ScreenText(replay.controller, *geometry);
    // The text stays in the RAM while the display is off; say that it is dark.
    if (!replay.controller.DisplayOn()) rows.emplace_back("display off");
    PrintLines(out, rows);
  } else {
    PrintLines(out, decoders::LcdReportLines(capture->state));
  }
  out.flush();
  return out ? kExitOk : kExitFailed;
}

int RunDump(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunReport(args, out, err,
                   "usage: ruva-cli dump FILE.DAT [--cursors A,B]\n"
                   "  The capture settings and the samples between the cursors as numbers,\n"
                   "  as the report pane shows the dump.\n",
                   [](const TLoadedCapture& c) {
                     return files::DumpLines(c.state, files::LoadedSettings(c.record).TriggerText);
                   });
}

int RunMeasure(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunReport(args, out, err,
                   "usage: ruva-cli measure FILE.DAT [--cursors A,B]\n"
                   "  Edges, high and low time, period, frequency and duty of every channel\n"
                   "  between the cursors, as Analyze > Measure shows them.\n",
                   [](const TLoadedCapture& c) {
                     return ruva::analyzer::measure::MeasureReport(c.state, c.state.Cursor1,
                                                                   c.state.Cursor2);
                   });
}

int RunInfo(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  int status = kExitOk;
  const auto capture = Prepare(args, kInfoOptions,
                               "usage: ruva-cli info FILE.DAT\n"
                               "  The settings, cursors, view and remark stored in a capture "
                               "file.\n",
                               out, err, status);
  if (!capture) return status;
  const files::TCaptureRecord& r = capture->record;
  out << "source mode:  " << int(r.SourceMode) << " (" << ModeName(r.SourceMode) << ")\n";
  out << "trigger word: " << r.TriggerText.Str() << "\n";
  out << "sample clock: " << Trimmed(ruva::analyzer::kClockTable[r.ClockIndex].text) << "\n";
  out << "pre-trigger:  " << Trimmed(ruva::analyzer::kPreTriggerTexts[r.PreTriggerIndex])
      << " (trigger at sample " << r.PreTriggerIndex * ruva::analyzer::kPreTriggerBlock << ")\n";
  out << "cursors:      " << r.Cursor1 << ", " << r.Cursor2 << "\n";
  out << "view:         " << r.ViewFirst << ".." << r.ViewLast << "\n";
  const std::string& remark = r.Remarks.Str();
  if (remark.empty()) {
    out << "remark:       (none)\n";
  } else {
    out << "remark:\n";
    std::size_t from = 0;
    while (from <= remark.size()) {
      auto end = remark.find("\r\n", from);
      if (end == std::string::npos) end = remark.size();
      out << "  " << remark.substr(from, end - from) << "\n";
      from = end + 2;
    }
  }
  out.flush();
  return out ? kExitOk : kExitFailed;
}

int RunExport(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  int status = kExitOk;
  TParsedArgs a;
  const auto capture =
      Prepare(args, kExportOptions,
              "usage: ruva-cli export FILE.DAT (--vcd OUT.vcd | --csv OUT.csv)...\n"
              "  The 2048 samples as a value change dump (one wire per channel CH0..CH7,\n"
              "  the time unit the sample period) or as CSV (sample, time in us, CH0..CH7).\n"
              "  With an external clock one time unit is one sample. \"-\" writes to stdout.\n",
              out, err, status, &a);
  if (!capture) return status;
  if (!a.Has("vcd") && !a.Has("csv")) {
    err << "ruva-cli: export needs --vcd OUT.vcd or --csv OUT.csv\n";
    return kExitUsage;
  }
  for (const auto& [name, path] : a.options) {
    if (name != "vcd" && name != "csv") continue;
    const std::string text = name == "vcd" ? ruva::analyzer::files::VcdText(capture->state)
                                           : ruva::analyzer::files::CsvText(capture->state);
    if (path == "-") {
      out << text;
      continue;
    }
    if (const auto failure = WriteWholeFile(path, text)) {
      err << "ruva-cli: " << *failure << "\n";
      return kExitFailed;
    }
  }
  out.flush();
  return out ? kExitOk : kExitFailed;
}

}  // namespace ruva::cli
