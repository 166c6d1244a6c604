#pragma once
// The subcommands that read a capture file: i2c, lcd, dump, info, measure,
// export. Each takes its arguments after the subcommand's name, prints its
// result on `out` and a one-line message on `err` for bad input; the result is
// the exit status (kExitOk, kExitFile for a file that could not be read or
// written, kExitUsage).
// All but export take several files: each report then follows a line
// "==> FILE <==", with an empty line between reports; one file prints its
// report alone. Texts of the file are printed as UTF-8.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/files/CaptureRecord.h"
#include "cli/Options.h"

namespace ruva::cli {

struct TLoadedCapture {
  ruva::analyzer::files::TCaptureRecord record;
  ruva::analyzer::TAnalyzerState state;  // as loading into the window sets it
};

// Reads and checks the record; the message names the file and the fault
// ("not a capture file: ..." for bytes that no capture file holds).
std::variant<TLoadedCapture, std::string> LoadCaptureFile(const std::string& path);

// "A,B": two sample numbers 0..2047 (--cursors, --view).
std::optional<std::pair<int, int>> ParseSamplePair(std::string_view text);

int RunI2c(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int RunLcd(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int RunDump(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int RunInfo(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int RunMeasure(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int RunExport(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace ruva::cli
