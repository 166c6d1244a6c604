/*
 * Picks the command by the first argument, runs it and makes sure that its exit status also covers
 * the output stream. RunCli wraps Dispatch, which looks the word up in kSubcommands and passes the
 * remaining arguments on. A new command needs a row in that table, and the usage text lists it
 * from there.
 */
#include "cli/Cli.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "cli/CaptureCommand.h"
#include "cli/DecodeCommand.h"
#include "cli/FileCommands.h"
#include "cli/ImportCommand.h"
#include "cli/PictureCommand.h"
#include "cli/PulseCommand.h"

namespace ruva::cli {

namespace {

using TRun = int (*)(std::span<const std::string>, std::ostream&, std::ostream&);

struct TSubcommand {
  const char* name;
  TRun run;
  const char* summary;
};

constexpr TSubcommand kSubcommands[] = {
    {"i2c", RunI2c, "I2C report of a capture file, as the report pane shows it"},
    {"lcd", RunLcd, "LCD 4-bit report of a capture file"},
    {"dump", RunDump, "the samples between the cursors as numbers"},
    {"info", RunInfo, "settings, cursors, view and remark of a capture file"},
    {"measure", RunMeasure, "edges, times, period, frequency and duty between the cursors"},
    {"decode", RunDecode, "protocol decoders of the sigrok decoder library on capture files"},
    {"export", RunExport, "a capture file as VCD or CSV"},
    {"picture", RunPicture, "the decoder view of a capture file as PNG or SVG"},
    {"import", RunImport, "a sigrok session, VCD or Saleae CSV as a capture file"},
    {"capture", RunCapture, "arm the instrument and write capture files"},
    {"pulse", RunPulse, "set up the pulse generator and optionally start it"},
};

void Usage(std::ostream& out) {
  out << "usage: ruva-cli COMMAND [ARGS...]   (ruva-cli COMMAND --help for its options)\n";
  for (const TSubcommand& c : kSubcommands) {
    std::string name = c.name;
    // Pads the name to ten columns; resize would also cut a longer name, so a command of ten
    // letters or more needs a wider column.
    name.resize(10, ' ');
    out << "  " << name << c.summary << "\n";
  }
  out << "i2c, lcd, dump, info and measure take several files; each report then\n"
         "follows a line \"==> FILE <==\". ruva-cli --version names the version.\n"
         "--format json: i2c, lcd, dump, info and measure print one JSON document\n"
         "per file, each on one line; capture prints one object a line, one after\n"
         "each capture. --names SCL,SDA,... names the channels in them.\n"
         "Exit status, the same for every command:\n"
         "    0      success, or the stop condition met\n"
         "    1      the condition not met (--max or --timeout ran out)\n"
         "    2      bad arguments\n"
         "    3      no instrument or port (it cannot be opened, went away or\n"
         "           does not answer as the instrument)\n"
         "    4      a file that cannot be read or written (stdout too)\n"
         "    5      a protocol decoder failed\n"
         "    128+N  ended by signal N (130 for Ctrl+C)\n";
}

int Dispatch(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    // Without a command the usage goes to stderr with a failing status, so a pipe receives no help
    // text as data; an asked-for --help goes to stdout and succeeds.
    Usage(err);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    Usage(out);
    return kExitOk;
  }
  if (args[0] == "--version") {
    out << "ruva-cli " RUVA_VERSION "\n";
    return kExitOk;
  }
  for (const TSubcommand& c : kSubcommands)
    if (args[0] == c.name) return c.run(args.subspan(1), out, err);
  err << "ruva-cli: unknown command \"" << args[0] << "\" (ruva-cli --help lists them)\n";
  return kExitUsage;
}

}  // namespace

int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  // Cleared so that an error number left from before the command is not reported as the reason for
  // a failed write.
  errno = 0;
  const int status = Dispatch(args, out, err);
  // Buffered output may fail only when it is flushed, so the stream is tested after this.
  out.flush();
  if (out) return status;
  // A full disk or a closed pipe: the output is incomplete, which the status
  // must say as well as a message.
  const int e = errno;
  err << "ruva-cli: cannot write to standard output"
      << (e != 0 ? std::string(": ") + std::strerror(e) : std::string()) << "\n";
  // Only a success is turned into the file status. A command that already failed keeps its own: 1
  // for a condition not met stays 1.
  return status == kExitOk ? kExitFile : status;
}

}  // namespace ruva::cli
