#include "cli/ImportCommand.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/files/Import.h"
#include "cli/FileCommands.h"
#include "cli/FileOutput.h"
#include "cli/Options.h"

namespace ruva::cli {

namespace files = ruva::analyzer::files;

namespace {

constexpr TOptionSpec kImportOptions[] = {{"output", true},       {"start", true},
                                          {"start-sample", true}, {"clock", true},
                                          {"channels", true},     {"rate", true},
                                          {"force", false},
                                          {"help", false}};

constexpr const char* kImportUsage =
    "usage: ruva-cli import IN -o OUT.DAT [--start TIME | --start-sample N] [--clock PERIOD]\n"
    "                       [--channels NAME,NAME,...] [--rate HZ] [--force]\n"
    "Reads a sigrok session (.sr), a VCD or a Saleae Logic CSV export and takes\n"
    "2048 samples of it at one of the sample clock's periods into a capture file.\n"
    "  -o, --output OUT.DAT  the capture file to write\n"
    "  --start TIME          where the samples begin, from the file's start (\"1.5 ms\");\n"
    "                        default: the first change of the channels taken, less\n"
    "                        one eighth of the 2048 samples (never before 0)\n"
    "  --start-sample N      the same in the file's own samples (.sr and VCD)\n"
    "  --clock PERIOD        a period of the clock list (\"10 us\"); default: the\n"
    "                        file's own time step when it is one of the list and the\n"
    "                        whole file fits in 2048 samples at it; otherwise the\n"
    "                        longest period that gives at least 4 samples in the\n"
    "                        shortest pulse of the channels taken (never shorter\n"
    "                        than the file's own step)\n"
    "  --channels A,B,...    the file's channels for CH0, CH1, ... (\"-\" leaves one\n"
    "                        unused); default: by name for the analyzers (SCL, SDA\n"
    "                        to CH0, CH1; E, RS, RW, D4..D7 to CH0, CH1, CH2,\n"
    "                        CH4..CH7), otherwise the first eight in order\n"
    "  --rate HZ             the file's sample rate, for one that says a wrong one;\n"
    "                        a CSV is read at it (default: the step of its times)\n"
    "  --force               take a period that is longer than the shortest pulse\n";

// "10 us", "10us", " 10 us" or "1 ms" to its clock list position (1..13).
std::optional<std::uint8_t> ClockOfText(const std::string& text) {
  const auto ps = files::ParseTimePs(text);
  if (!ps) return std::nullopt;
  for (std::uint8_t i = 1; i < ruva::analyzer::kClockTable.size(); ++i)
    if (files::ClockPeriodPs(i) == *ps) return i;
  return std::nullopt;
}

}  // namespace

int RunImport(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseCommandArgs(args, kImportOptions, kImportUsage, out, err);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const TParsedArgs& a = std::get<TParsedArgs>(parsed);
  if (a.positional.size() != 1) {
    err << "ruva-cli: import takes one recording (see --help)\n";
    return kExitUsage;
  }
  const auto output = a.Last("output");  // -o too
  if (!output || output->empty()) {
    err << "ruva-cli: import needs -o OUT.DAT\n";
    return kExitUsage;
  }
  if (a.Has("start") && a.Has("start-sample")) {
    err << "ruva-cli: give --start or --start-sample, not both\n";
    return kExitUsage;
  }

  const std::string& in = a.positional[0];
  files::TRecordingOptions options;
  if (const auto rate = a.Last("rate")) {
    std::uint64_t hz = 0;
    const auto [end, ec] = std::from_chars(rate->data(), rate->data() + rate->size(), hz);
    if (ec != std::errc() || end != rate->data() + rate->size() || hz == 0 || hz > 1'000'000'000'000'000ull) {
      err << "ruva-cli: --rate takes a rate in Hz such as 1000000, not \"" << *rate << "\"\n";
      return kExitUsage;
    }
    options.rateHz = hz;
  }
  auto read = files::ReadRecordingFile(in, options);
  if (!read) {
    err << "ruva-cli: " << in << ": " << read.Error();
    if (read.Error().find("long at its rate") != std::string::npos) err << " (--rate HZ sets the rate)";
    err << "\n";
    return kExitFile;
  }
  const files::TRecording& rec = read.Value();

  files::TImportSpan span;
  if (const auto list = a.Last("channels")) {
    const std::vector<std::string> names = Split(*list, ',');
    auto map = files::MapImportChannels(rec, names);
    if (!map) {
      err << "ruva-cli: " << map.Error() << "\n";
      return kExitUsage;
    }
    span.channels = map.Value();
  } else {
    span.channels = files::DefaultImportChannels(rec);
  }

  if (const auto clock = a.Last("clock")) {
    const auto index = ClockOfText(*clock);
    if (!index) {
      err << "ruva-cli: --clock " << *clock << " is not a period of the clock list (2 us .. 16 ms)\n";
      return kExitUsage;
    }
    span.clockIndex = *index;
  } else {
    span.clockIndex = files::DefaultImportClock(rec, &span.channels).clockIndex;
  }
  if (!files::PeriodResolves(rec, span.clockIndex, &span.channels) && !a.Has("force")) {
    err << "ruva-cli: " << in << ": its shortest pulse, " << files::FormatTimePs(*files::ShortestPulsePs(rec, &span.channels))
        << ", is shorter than the period " << files::FormatTimePs(files::ClockPeriodPs(span.clockIndex))
        << " and may be missed; --force takes it anyway\n";
    return kExitUsage;
  }

  if (const auto start = a.Last("start")) {
    const auto ps = files::ParseTimePs(*start);
    if (!ps) {
      err << "ruva-cli: --start takes a time such as \"1.5 ms\", not \"" << *start << "\"\n";
      return kExitUsage;
    }
    span.startPs = *ps;
  } else if (const auto sample = a.Last("start-sample")) {
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(sample->data(), sample->data() + sample->size(), n);
    if (ec != std::errc() || end != sample->data() + sample->size()) {
      err << "ruva-cli: --start-sample takes a sample number, not \"" << *sample << "\"\n";
      return kExitUsage;
    }
    if (rec.format == files::ERecordingFormat::SaleaeCsv) {
      err << "ruva-cli: a CSV export has no samples of its own; use --start TIME\n";
      return kExitUsage;
    }
    span.startPs = files::SampleTimePs(rec, std::min(n, rec.sampleCount));  // beyond the end: reported below
  } else {
    span.startPs = files::DefaultImportStart(rec, span);
  }
  if (span.startPs >= rec.lengthPs && rec.lengthPs > 0) {
    err << "ruva-cli: the start " << files::FormatTimePs(span.startPs) << " lies beyond the end of " << in
        << " (" << files::FormatTimePs(rec.lengthPs) << " long)\n";
    return kExitUsage;
  }
  if (const std::string warning = files::RateWarning(rec); !warning.empty())
    err << "ruva-cli: " << in << ": " << warning << " (--rate HZ)\n";

  const std::string remark = files::ImportRemark(std::filesystem::path(in).filename().string(), span);
  const auto record = files::ImportedCaptureRecord(rec, span, remark);
  if (!record) {
    err << "ruva-cli: " << in << ": " << record.Error() << "\n";
    return kExitFile;
  }
  const auto encoded = files::EncodeCaptureRecord(record.Value());
  if (const auto failure = WriteWholeFile(
          *output, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()))) {
    err << "ruva-cli: " << *failure << "\n";
    return kExitFile;
  }
  char coverage[32];
  std::snprintf(coverage, sizeof coverage, "%.3g", ImportCoverage(rec, span) * 100.0);
  out << *output << ": " << remark << " (" << coverage << " % of the file; "
      << files::ChannelMapText(rec, span.channels) << ")\n";
  return kExitOk;
}

}  // namespace ruva::cli
