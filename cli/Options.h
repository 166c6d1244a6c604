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
  // The last value given for the option.
  std::optional<std::string> Last(std::string_view name) const;
};

// "-x" is the one-letter option x, which takes a value; "-" alone and
// anything else not starting with "--" is positional; "--" ends the options.
// Unknown options and a missing value are errors.
std::variant<TParsedArgs, std::string> ParseArgs(std::span<const std::string> args,
                                                 std::span<const TOptionSpec> specs);

}  // namespace ruva::cli
