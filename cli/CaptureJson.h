#pragma once
// What ruva-cli capture adds for scripts: the channel names of its captures,
// the outputs "-" (the capture file on stdout) and DIR/ (numbered files in a
// folder), and the --format json line printed after each capture.

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/files/ExportSigrok.h"
#include "analyzer/history/CaptureWatch.h"
#include "analyzer/srd/SigrokDecode.h"
#include "cli/Options.h"

namespace ruva::cli {

// Where -o sends the captures.
struct TCaptureOutput {
  enum class EKind { File, Stdout, Folder } kind = EKind::File;
  std::string path;  // File: OUT.DAT; Folder: its path ending in "/"
};

// "-", a path ending in "/" or an existing folder, else a file. "-" is
// refused where standard output is a terminal, and beside --format json or
// --keep; a folder that does not exist is refused.
std::variant<TCaptureOutput, std::string> CaptureOutputOf(const std::string& o,
                                                          const TParsedArgs& a,
                                                          bool stdoutIsTerminal);

// The name in a folder of capture `number`: CAPTURE0001.DAT on, as the
// history's Save all... names its files by default.
std::string FolderCaptureName(const std::string& folder, int number);

// What one capture came to, for its JSON line.
struct TCaptureReport {
  std::optional<std::string> file;  // the file written ("-" for stdout); none when not written
  int number = 0;                   // 1 on
  const ruva::analyzer::TAnalyzerState* state = nullptr;
  const ruva::analyzer::history::TCaptureWatch* watch = nullptr;  // with a stop condition
  std::optional<std::string> met;                                 // why the condition was met
  double elapsedSeconds = 0;                                      // since the command began
};

// One line of --format json: "file", "capture", "status" (the status byte)
// and "status_text", "condition" (null without one), "met", "reason" and
// "line" (the report line that matched --until), "elapsed_s", and the members
// every document has: "source_mode", "source_mode_name", "sample_time_s",
// "channels".
std::string CaptureJsonLine(const TCaptureReport& r,
                            const ruva::analyzer::files::TChannelNames& names);

}  // namespace ruva::cli
