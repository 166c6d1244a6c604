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

// Exit statuses of every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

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
