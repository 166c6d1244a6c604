#pragma once
// The command line of one subcommand: options in the order given, each
// "--name value" or "--name=value" (a flag takes no value), and the
// positional arguments. Bad input is a one-line message, never an exception.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ruva::cli {

// Exit statuses of every subcommand, the same for all (listed in --help and
// the man page): a script tells the cases apart by these alone.
inline constexpr int kExitOk = 0;         // success, or the stop condition met
inline constexpr int kExitNotMet = 1;     // --max or --timeout ran out before the condition
inline constexpr int kExitUsage = 2;      // bad arguments
inline constexpr int kExitNoPort = 3;     // no instrument or port
inline constexpr int kExitFile = 4;       // a file that cannot be read or written
inline constexpr int kExitDecoder = 5;    // a decoder failed, or was stopped by --timeout
// 128 + N: ended by signal N.

struct TOptionSpec {
  std::string_view name;  // without the leading "--"
  bool takesValue = false;
};

struct TParsedArgs {
  std::vector<std::pair<std::string, std::string>> options;  // in order; flags have ""
  std::vector<std::string> positional;

  bool Has(std::string_view name) const;
  // The last value given for the option: a repeated option counts with its
  // last value.
  std::optional<std::string> Last(std::string_view name) const;
};

// "-x VALUE" and "-x=VALUE" are one-letter options; "-h" is --help and "-o"
// is --output where the subcommand has those, and both spellings are kept
// under the long name, so that the last one given counts. "-" alone and
// anything else not starting with "-" is positional; "--" ends the options.
// Unknown options, a missing value and "-xVALUE" are errors.
std::variant<TParsedArgs, std::string> ParseArgs(std::span<const std::string> args,
                                                 std::span<const TOptionSpec> specs);

// A subcommand's arguments, or the status it ends with here: the usage on
// `out` for --help (0), or the parse error on `err` (2).
std::variant<TParsedArgs, int> ParseCommandArgs(std::span<const std::string> args,
                                                std::span<const TOptionSpec> specs,
                                                std::string_view usage, std::ostream& out,
                                                std::ostream& err);

// The whole text as a decimal integer in low..high: no "+", blank or unit.
std::optional<int> IntegerIn(std::string_view text, int low, int high);

// The parts of a list between the separators; "" is one empty part.
std::vector<std::string> Split(std::string_view text, char sep);

// Option values are words in any case: "TI" is "ti". ASCII only.
bool SameWord(std::string_view a, std::string_view b);
std::string LowerCase(std::string_view text);

}  // namespace ruva::cli
