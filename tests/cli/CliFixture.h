#pragma once
// Capture files and in-process runs of ruva-cli for the tests.

#include <sstream>
#include <string>
#include <vector>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/decoders/BusWriter.h"
#include "analyzer/files/CaptureRecord.h"
#include "cli/Cli.h"
#include "support/TempDir.h"

namespace ruva::test {

struct TCliRun {
  int status = -1;
  std::string out, err;
};

inline TCliRun RunCli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  TCliRun r;
  r.status = ruva::cli::RunCli(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The bytes of a capture file holding the state, with the controls as a
// window with those settings would show them.
inline std::string CaptureFileBytes(const ruva::analyzer::TAnalyzerState& s) {
  const auto bytes =
      ruva::analyzer::files::BuildCaptureRecord(s, ruva::analyzer::files::SettingsOfState(s));
  return std::string(bytes.begin(), bytes.end());
}

// Lines as ruva-cli prints them: each followed by LF.
inline std::string Printed(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// The I2C traffic the file and JSON tests read: the EEPROM at 0x50 asked for
// the byte at word 0x10 (0x42, which the master NACKs), between idle stretches.
inline void EepromByteRead(ruva::analyzer::test::TI2cWriter& bus) {
  bus.Idle(30);
  bus.Start();
  bus.Frame(0xA0, false);
  bus.Frame(0x10, false);
  bus.RepeatedStart();
  bus.Frame(0xA1, false);
  bus.Frame(0x42, true);
  bus.Stop();
  bus.Idle(20);
}

}  // namespace ruva::test
