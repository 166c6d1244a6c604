#include "cli/Cli.h"

#include <ostream>

#include "cli/CaptureCommand.h"
#include "cli/DecodeCommand.h"
#include "cli/FileCommands.h"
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
    {"capture", RunCapture, "arm the instrument and write capture files"},
    {"pulse", RunPulse, "set up the pulse generator and optionally start it"},
};

void Usage(std::ostream& out) {
  out << "usage: ruva-cli COMMAND [ARGS...]   (ruva-cli COMMAND --help for its options)\n";
  for (const TSubcommand& c : kSubcommands) {
    std::string name = c.name;
    name.resize(10, ' ');
    out << "  " << name << c.summary << "\n";
  }
}

}  // namespace

int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    Usage(err);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    Usage(out);
    return kExitOk;
  }
  for (const TSubcommand& c : kSubcommands)
    if (args[0] == c.name) return c.run(args.subspan(1), out, err);
  err << "ruva-cli: unknown command \"" << args[0] << "\" (ruva-cli --help lists them)\n";
  return kExitUsage;
}

}  // namespace ruva::cli
