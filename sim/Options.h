#pragma once
// Command line of ruva-sim:
//   ruva-sim [--ports-file PATH] [--com N] [--scene i2c|lcd|counter]
//            [--fault none|silent|late-break|junk|short] [--no-pacing]
//            [--listen rfc2217://HOST:PORT | socket://HOST:PORT] [--help] [--version]
// Each option also takes the form --name=value; a repeated option counts
// with its last value; names of scenes and faults are taken in any case.
// --com (1..4, default 2) says which line of the port map --ports-file
// receives; without --ports-file it has no effect.

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "sim/Instrument.h"
#include "sim/Scenes.h"

namespace ruva::sim {

struct TSimOptions {
  std::string portsFile;  // empty: no port map is written
  std::string listen;     // rfc2217://HOST:PORT or socket://HOST:PORT instead of a pseudo-terminal
  int com = 2;            // 1..4
  ESceneKind scene = ESceneKind::I2c;
  EFault fault = EFault::None;
  bool linePaced = true;  // --no-pacing: replies leave at once, not at 38400 baud
  bool help = false;
  bool version = false;  // --version: print the version and end
};

// Parses the arguments after the program name. Bad input gives the text of
// a one-line message, without the program name.
std::variant<TSimOptions, std::string> ParseOptions(std::span<const std::string_view> args);

std::string UsageText();
std::string VersionText();  // "ruva-sim 0.21\n"

}  // namespace ruva::sim
