#pragma once
// The command line of one subcommand: options in the order given, each
// "--name value" or "--name=value" (a flag takes no value), and the
// positional arguments. Bad input is a one-line message, never an exception.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "common/Result.h"

namespace ruva::cli {

// Exit statuses of every subcommand, the same for all (listed in --help and
// the man page): a script tells the cases apart by these alone.
inline constexpr int kExitOk = 0;       // success, or the stop condition met
inline constexpr int kExitNotMet = 1;   // --max or --timeout ran out before the condition
inline constexpr int kExitUsage = 2;    // bad arguments
inline constexpr int kExitNoPort = 3;   // no instrument or port
inline constexpr int kExitFile = 4;     // a file that cannot be read or written
inline constexpr int kExitDecoder = 5;  // a decoder failed, or was stopped by --timeout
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

// "ruva-cli: MESSAGE" on `err`; the status, for `return Refuse(...)`.
int Refuse(std::ostream& err, std::string_view message, int status = kExitUsage);

// One row of a subcommand's table of options: how it is spelled and what it
// checks. The rows run in the table's order, so that of two faults the
// first row's is named. A row's option given: `take` reads its last value
// into the command's settings, and false refuses the command with
// `refusal` ("{}" stands for the value given). Not given: `missing`, when
// set, refuses it. Then `check`, when set, sees the whole command line and
// the settings so far (options that go together, repeated ones); a message
// refuses the command. A row without a name is a check of options
// together, at its place in the order.
template <typename TSettings>
struct TOption {
  std::string_view name;  // without the leading "--"; "" for a check alone
  bool takesValue = false;
  bool (*take)(const std::string& value, TSettings& settings) = nullptr;
  std::string_view refusal = {};
  std::string_view missing = {};
  std::optional<std::string> (*check)(const TParsedArgs& args, TSettings& settings) = nullptr;
};

// For a `check`: the message when `refused`, else nothing.
std::optional<std::string> RefusedIf(bool refused, std::string_view message);

// ParseCommandArgs with a table's spellings.
template <typename TSettings, std::size_t N>
std::variant<TParsedArgs, int> ParseCommandArgs(std::span<const std::string> args,
                                                const TOption<TSettings> (&table)[N],
                                                std::string_view usage, std::ostream& out,
                                                std::ostream& err) {
  std::vector<TOptionSpec> specs;
  for (const TOption<TSettings>& row : table)
    if (!row.name.empty()) specs.push_back({row.name, row.takesValue});
  return ParseCommandArgs(args, specs, usage, out, err);
}

// `refusal` with "{}" replaced by the value.
std::string RefusalOf(std::string_view refusal, std::string_view value);

// The table's rows on the parsed command line, into `settings`: the first
// refusal, or nothing when every row takes its option.
template <typename TSettings>
std::optional<std::string> TakeOptions(
    const TParsedArgs& args, std::type_identity_t<std::span<const TOption<TSettings>>> table,
    TSettings& settings) {
  for (const TOption<TSettings>& row : table) {
    if (const auto value = row.name.empty() ? std::nullopt : args.Last(row.name)) {
      if (row.take && !row.take(*value, settings)) return RefusalOf(row.refusal, *value);
    } else if (!row.missing.empty()) {
      return std::string(row.missing);
    }
    if (row.check)
      if (auto message = row.check(args, settings)) return message;
  }
  return std::nullopt;
}

// For a `check`: a parser's value or message, the value into `field`; the
// message, or nothing.
template <typename T>
std::optional<std::string> Into(std::variant<T, std::string> result, T& field) {
  if (auto* message = std::get_if<std::string>(&result)) return std::move(*message);
  field = std::get<T>(std::move(result));
  return std::nullopt;
}
template <typename T>
std::optional<std::string> Into(ruva::TResult<T> result, T& field) {
  if (!result) return result.Error();
  field = std::move(result).Value();
  return std::nullopt;
}

// The whole text as a decimal integer in low..high: no "+", blank or unit.
std::optional<int> IntegerIn(std::string_view text, int low, int high);

// --timeout: seconds, more than 0 and at most a week ("1.5" or "1,5").
std::optional<double> TimeoutSeconds(std::string text);

// The parts of a list between the separators; "" is one empty part.
std::vector<std::string> Split(std::string_view text, char sep);

// Option values are words in any case: "TI" is "ti". ASCII only.
bool SameWord(std::string_view a, std::string_view b);
std::string LowerCase(std::string_view text);

}  // namespace ruva::cli
