#pragma once
// The command line of one subcommand: options in the order given, each
// "--name value" or "--name=value" (a flag takes no value), and the
// positional arguments. Bad input is a one-line message, never an exception.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ruva::cli {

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

// Option values are words in any case: "TI" is "ti". ASCII only.
bool SameWord(std::string_view a, std::string_view b);
std::string LowerCase(std::string_view text);

}  // namespace ruva::cli
