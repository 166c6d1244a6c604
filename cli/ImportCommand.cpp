/*
 * Converts a recording made by another tool into a capture file. The options that do not need the
 * recording are taken first, then the file is read, and the remaining options fill in the span:
 * channels, clock and start. These build on one another through the shared TImportSettings, so
 * their order in the table matters. Recording and span then give a capture record, which is
 * encoded, written as a whole and reported in one line on `out`. A stage that fails ends the
 * command with a message and an exit status.
 */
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
  // Both sides are compared in picoseconds, so the spelling of the unit does not matter: "1 ms"
  // and "1000 us" are the same 1,000,000,000 ps. The match is exact; a time between two periods
  // gives nullopt and is not rounded.
  const auto ps = files::ParseTimePs(text);
  if (!ps) return std::nullopt;
  for (std::uint8_t i = 1; i < ruva::analyzer::kClockTable.size(); ++i)
    if (files::ClockPeriodPs(i) == *ps) return i;
  return std::nullopt;
}

// What the options ask for, as the table takes them: the rows from
// kSpanRows on read the recording too, so they run after its reading.
struct TImportSettings {
  std::string in, output;
  files::TRecordingOptions options;
  // Null until the recording has been read. It then points into the result that RunImport holds,
  // which must outlive every use of these settings.
  const files::TRecording* rec = nullptr;
  files::TImportSpan span;
};

// Settles the start from --start, --start-sample or the default, in that order, and then holds all
// three to the same limit. The default looks at the span, so channels and clock must be set by
// now.
std::optional<std::string> TakeSpanStart(const TParsedArgs& a, TImportSettings& c) {
  const files::TRecording& rec = *c.rec;
  if (const auto start = a.Last("start")) {
    const auto ps = files::ParseTimePs(*start);
    if (!ps) return "--start takes a time such as \"1.5 ms\", not \"" + *start + "\"";
    c.span.startPs = *ps;
  } else if (const auto sample = a.Last("start-sample")) {
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(sample->data(), sample->data() + sample->size(), n);
    // from_chars stops at the first character that is no digit, so the end is compared as well:
    // "12x" would otherwise pass as 12.
    if (ec != std::errc() || end != sample->data() + sample->size())
      return "--start-sample takes a sample number, not \"" + *sample + "\"";
    if (rec.format == files::ERecordingFormat::SaleaeCsv)
      return "a CSV export has no samples of its own; use --start TIME";
    // The number is held to the sample count before it becomes a time: 5000 in a recording of 1000
    // samples is treated as 1000, and the test after the branches judges the resulting time.
    c.span.startPs =
        files::SampleTimePs(rec, std::min(n, rec.sampleCount));  // beyond the end: below
  } else {
    c.span.startPs = files::DefaultImportStart(rec, c.span);
  }
  // A start exactly at the end is refused too, as nothing follows it. A recording of length 0 is
  // exempt, because there even a start of 0 would fail.
  if (c.span.startPs >= rec.lengthPs && rec.lengthPs > 0)
    return "the start " + files::FormatTimePs(c.span.startPs) + " lies beyond the end of " + c.in +
           " (" + files::FormatTimePs(rec.lengthPs) + " long)";
  return std::nullopt;
}

// Needs only the arguments, so a contradictory command is refused before the recording is read.
std::optional<std::string> CheckStartSample(const TParsedArgs& a, TImportSettings&) {
  return RefusedIf(a.Has("start") && a.Has("start-sample"),
                   "give --start or --start-sample, not both");
}

// Comes before the other span options, because the default clock, the pulse check and the default
// start all work on the channels chosen here.
std::optional<std::string> TakeChannels(const TParsedArgs& a, TImportSettings& c) {
  const auto list = a.Last("channels");
  if (!list) {
    c.span.channels = files::DefaultImportChannels(*c.rec);
    return std::nullopt;
  }
  return Into(files::MapImportChannels(*c.rec, Split(*list, ',')), c.span.channels);
}

std::optional<std::string> TakeClock(const TParsedArgs& a, TImportSettings& c) {
  const auto clock = a.Last("clock");
  if (!clock) {
    // The default depends on the chosen channels, so the same file can get another clock when
    // --channels changes.
    c.span.clockIndex = files::DefaultImportClock(*c.rec, &c.span.channels).clockIndex;
    return std::nullopt;
  }
  const auto index = ClockOfText(*clock);
  if (!index) return "--clock " + *clock + " is not a period of the clock list (2 us .. 16 ms)";
  c.span.clockIndex = *index;
  return std::nullopt;
}

// Stands in the row of "force" but does its work when that option is absent: a period too long for
// the shortest pulse is then refused. It needs the final channels and clock. The message
// dereferences the shortest pulse, which relies on PeriodResolves failing only when there is one.
std::optional<std::string> CheckPeriod(const TParsedArgs& a, TImportSettings& c) {
  if (files::PeriodResolves(*c.rec, c.span.clockIndex, &c.span.channels) || a.Has("force"))
    return std::nullopt;
  return c.in + ": its shortest pulse, " +
         files::FormatTimePs(*files::ShortestPulsePs(*c.rec, &c.span.channels)) +
         ", is shorter than the period " +
         files::FormatTimePs(files::ClockPeriodPs(c.span.clockIndex)) +
         " and may be missed; --force takes it anyway";
}

// The number of rows in front of the "channels" row, to be kept in step with the table. Were it
// larger, TakeChannels would run while rec is still null; were it smaller, --rate would be taken
// only after the file had been read without it.
constexpr std::size_t kSpanRows = 3;
constexpr TOption<TImportSettings> kImportOptions[] = {
    {"output", true,
     [](const std::string& v, TImportSettings& c) { return !(c.output = v).empty(); },
     "import needs -o OUT.DAT", "import needs -o OUT.DAT"},
    {.name = "start-sample", .takesValue = true, .check = CheckStartSample},
    {"rate", true,
     [](const std::string& v, TImportSettings& c) {
       // Refuses 0, trailing characters, numbers that overflow 64 bits and rates above 10^15. The
       // rate is stored before it is tested, which does not matter as a refused option ends the
       // command before the reading.
       std::uint64_t hz = 0;
       const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), hz);
       c.options.rateHz = hz;
       return ec == std::errc() && end == v.data() + v.size() && hz != 0 &&
              hz <= 1'000'000'000'000'000ull;
     },
     "--rate takes a rate in Hz such as 1000000, not \"{}\""},
    // kSpanRows: with the recording read.
    {.name = "channels", .takesValue = true, .check = TakeChannels},
    {.name = "clock", .takesValue = true, .check = TakeClock},
    {.name = "force", .check = CheckPeriod},
    {.name = "start", .takesValue = true, .check = TakeSpanStart},
    {"help", false}};

}  // namespace

int RunImport(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseCommandArgs(args, kImportOptions, kImportUsage, out, err);
  // An int in place of the arguments means the command is already finished, and its value is the
  // exit status.
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const TParsedArgs& a = std::get<TParsedArgs>(parsed);
  if (a.positional.size() != 1) return Refuse(err, "import takes one recording (see --help)");
  TImportSettings c;
  const std::span<const TOption<TImportSettings>> rows(kImportOptions);
  if (const auto refusal = TakeOptions(a, rows.first(kSpanRows), c)) return Refuse(err, *refusal);

  const std::string& in = c.in = a.positional[0];
  // `read` owns the recording that c.rec and rec refer to, so it has to stay in scope to the end
  // of the function.
  auto read = files::ReadRecordingFile(in, c.options);
  if (!read) {
    err << "ruva-cli: " << in << ": " << read.Error();
    // The hint hangs on the wording of the reader's message; if that phrase changes there, the
    // hint silently disappears.
    if (read.Error().find("long at its rate") != std::string::npos)
      err << " (--rate HZ sets the rate)";
    err << "\n";
    return kExitFile;
  }
  const files::TRecording& rec = *(c.rec = &read.Value());
  if (const auto refusal = TakeOptions(a, rows.subspan(kSpanRows), c)) return Refuse(err, *refusal);
  const files::TImportSpan& span = c.span;
  // A doubtful rate is only reported on `err`; the import goes on and can still end with kExitOk.
  if (const std::string warning = files::RateWarning(rec); !warning.empty())
    err << "ruva-cli: " << in << ": " << warning << " (--rate HZ)\n";

  const std::string remark =
      files::ImportRemark(std::filesystem::path(in).filename().string(), span);
  const auto record = files::ImportedCaptureRecord(rec, span, remark);
  if (!record) return Refuse(err, in + ": " + record.Error(), kExitFile);
  const auto encoded = files::EncodeCaptureRecord(record.Value());
  // The view borrows the bytes of `encoded`, which therefore stays a named variable until the
  // write is done.
  if (const auto failure = WriteWholeFile(
          c.output,
          std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size())))
    return Refuse(err, *failure, kExitFile);
  char coverage[32];
  // Three significant digits: a coverage of 0.2048 prints as 20.5.
  std::snprintf(coverage, sizeof coverage, "%.3g", ImportCoverage(rec, span) * 100.0);
  out << c.output << ": " << remark << " (" << coverage << " % of the file; "
      << files::ChannelMapText(rec, span.channels) << ")\n";
  return kExitOk;
}

}  // namespace ruva::cli
