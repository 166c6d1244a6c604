/*
 * Turns a subcommand's argument list into named options and positionals, and reads the values that
 * options carry: integers, seconds, lists and words in any case. ParseCommandArgs runs ParseArgs
 * and turns its message into an exit status, so a caller gets either a parsed line or a status to
 * end with. Names go through Resolve, which maps a letter to its long option, so Has and Last need
 * only the long name. Nothing is kept between calls, and bad input comes back as a message or an
 * empty optional.
 */
#include "cli/Options.h"

#include <cctype>
#include <charconv>
#include <ostream>

namespace ruva::cli {

namespace {

// One-letter spellings of long options.
struct TAlias {
  std::string_view letter;
  std::string_view name;
};
constexpr TAlias kAliases[] = {{"h", "help"}, {"o", "output"}};

const TOptionSpec* Find(std::span<const TOptionSpec> specs, std::string_view name) {
  for (const TOptionSpec& s : specs)
    if (s.name == name) return &s;
  return nullptr;
}

// The spec that a name given on the command line stands for: the long option
// of an alias where the subcommand has it, else the name itself.
const TOptionSpec* Resolve(std::span<const TOptionSpec> specs, std::string_view name) {
  // The alias counts only where the subcommand has the long option; otherwise the letter is looked
  // up as a name of its own, as "P" is.
  for (const TAlias& a : kAliases)
    if (a.letter == name)
      if (const TOptionSpec* s = Find(specs, a.name)) return s;
  return Find(specs, name);
}

}  // namespace

bool TParsedArgs::Has(std::string_view name) const {
  for (const auto& [n, v] : options)
    if (n == name) return true;
  return false;
}

std::optional<std::string> TParsedArgs::Last(std::string_view name) const {
  std::optional<std::string> value;
  // No early exit: "-o a.png --output b.svg" stores two "output" entries, and the later one
  // overwrites the first.
  for (const auto& [n, v] : options)
    if (n == name) value = v;
  return value;
}

std::variant<TParsedArgs, std::string> ParseArgs(std::span<const std::string> args,
                                                 std::span<const TOptionSpec> specs) {
  TParsedArgs parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The size test keeps "-" and "" positional and keeps the read of a[1] below within the text.
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      parsed.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    const bool longOption = a[1] == '-';
    std::string given = longOption ? a.substr(2) : a.substr(1);  // the name as typed
    std::optional<std::string> value;
    // Only the first '=' splits, so "--names=a=b" has the value "a=b". The value is copied before
    // the name is cut short.
    if (const auto eq = given.find('='); eq != std::string::npos) {
      value = given.substr(eq + 1);
      given.resize(eq);
    }
    const std::string dash = longOption ? "--" : "-";
    // "-o=x" is down to one letter by now and passes; "-ox" is not, and gets the hint on how to
    // write it.
    if (!longOption && given.size() != 1) {
      const std::string letter = given.substr(0, 1);
      if (const TOptionSpec* s = Resolve(specs, letter); s && s->takesValue)
        return "-" + a.substr(1) + ": write -" + letter + " VALUE or -" + letter + "=VALUE";
      return "unknown option " + a + " (long options start with --)";
    }
    const TOptionSpec* spec = Resolve(specs, given);
    if (!spec) return "unknown option " + dash + given;
    const std::string name(spec->name);
    if (!spec->takesValue) {
      // An empty value counts as given, so "--help=" is refused too.
      if (value) return "option " + dash + given + " takes no value";
      parsed.options.emplace_back(name, "");
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) return "option " + dash + given + " needs a value";
      // The next argument is the value whatever it looks like, even "--"; stepping i keeps it from
      // being parsed again.
      value = args[++i];
    }
    parsed.options.emplace_back(name, *value);
  }
  return parsed;
}

std::variant<TParsedArgs, int> ParseCommandArgs(std::span<const std::string> args,
                                                std::span<const TOptionSpec> specs,
                                                std::string_view usage, std::ostream& out,
                                                std::ostream& err) {
  auto parsed = ParseArgs(args, specs);
  if (auto* message = std::get_if<std::string>(&parsed)) {
    err << "ruva-cli: " << *message << "\n";
    return kExitUsage;
  }
  // Reached only when the whole line parses: an unknown option beside --help still ends with
  // kExitUsage.
  if (std::get<TParsedArgs>(parsed).Has("help")) {
    out << usage;
    return kExitOk;
  }
  return std::get<TParsedArgs>(std::move(parsed));
}

int Refuse(std::ostream& err, std::string_view message, int status) {
  err << "ruva-cli: " << message << "\n";
  return status;
}

std::optional<std::string> RefusedIf(bool refused, std::string_view message) {
  if (!refused) return std::nullopt;
  return std::string(message);
}

std::string RefusalOf(std::string_view refusal, std::string_view value) {
  std::string text(refusal);
  // Only the first "{}" is replaced, and a text without one comes back unchanged.
  if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::optional<int> IntegerIn(std::string_view text, int low, int high) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // "12px" stops at the 'p', so end falls short of the text's end; a number too large for int sets
  // ec.
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
    return std::nullopt;
  return v;
}

std::optional<double> TimeoutSeconds(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  double seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // Written as !(seconds > 0) so that NaN, which from_chars can read, is refused as well; infinity
  // fails the upper limit of 604800.
  if (ec != std::errc() || end != text.data() + text.size() || !(seconds > 0) ||
      seconds > 7 * 24 * 3600.0)
    return std::nullopt;
  return seconds;
}

std::vector<std::string> Split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const auto at = text.find(sep, from);
    // "a,,b" gives "a", "" and "b", and "a," ends with an empty part.
    parts.emplace_back(text.substr(from, at == std::string_view::npos ? text.npos : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower is undefined for negative values other than EOF, hence the casts to unsigned char.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace ruva::cli
