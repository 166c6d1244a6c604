/*
 * Turns the command line into a TSimOptions, or into the text of the first error met. ParseOptions
 * walks the arguments once from left to right: it splits off an inline value, handles the plain
 * switches, then fetches and checks the value of the remaining options. Printing and exit codes
 * are left to main, which puts the program name before an error and UsageText after it.
 */
#include "sim/Options.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "link/Rfc2217.h"

namespace ruva::sim {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for a negative char, so bytes above 0x7F go through unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string VersionText() { return "ruva-sim " RUVA_VERSION "\n"; }

std::string UsageText() {
  return "usage: ruva-sim [--ports-file PATH] [--com N] [--scene i2c|lcd|counter|varying|board]\n"
         "                [--fault none|silent|late-break|junk|short] [--no-pacing]\n"
         "                [--listen rfc2217://HOST:PORT | socket://HOST:PORT] [--help] "
         "[--version]\n"
         "Simulates the instrument on a pseudo-terminal and prints its device path.\n"
         "  --ports-file PATH  write the device path as line N of this port map\n"
         "  --com N            the line of the port map, 1..4 (default 2)\n"
         "  --scene NAME       the signals on the inputs (default i2c)\n"
         "  --fault NAME       misbehave on purpose (default none)\n"
         "  --no-pacing        send each reply at once instead of at 38400 baud\n"
         "  --listen NAME      serve on TCP instead (RFC 2217 or raw); port 0 picks a free one,\n"
         "                     and the name to open is printed instead of the device path\n"
         "  --version          print the version\n";
}

std::variant<TSimOptions, std::string> ParseOptions(std::span<const std::string_view> args) {
  TSimOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    std::optional<std::string_view> value;
    // The first '=' splits, so a path given as --ports-file=a=b keeps "a=b".
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (name == "--help" || name == "-h") {
      // Parsing goes on, so a bad argument after --help still gives an error.
      options.help = true;
      continue;
    }
    if (name == "--version" && !value) {
      options.version = true;
      continue;
    }
    if (name == "--no-pacing" && !value) {
      options.linePaced = false;
      continue;
    }
    // Rejecting unknown names here lets the last else below stand for --fault.
    if (name != "--ports-file" && name != "--com" && name != "--scene" && name != "--fault" &&
        name != "--listen")
      return "unknown argument '" + std::string(args[i]) + "'";
    if (!value) {
      if (i + 1 >= args.size()) return "missing value after " + std::string(name);
      // The next argument is taken whatever it looks like, and the increment keeps it from being
      // parsed as an option.
      value = args[++i];
    }
    if (name == "--ports-file") {
      if (value->empty()) return "--ports-file needs a path";
      options.portsFile = std::string(*value);
    } else if (name == "--listen") {
      // The parsed result serves as a check; the text is stored and ServeNetwork parses it again,
      // relying on this check when it takes the value.
      if (const auto parsed = ruva::link::ParseNetPortName(*value, true); !parsed)
        return "--listen " + std::string(*value) + ": " + parsed.Error();
      options.listen = std::string(*value);
    } else if (name == "--com") {
      int n = 0;
      const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
      // from_chars stops at the first non-digit, so "2x" is caught by the end test, while "" and
      // overflow set ec.
      if (ec != std::errc{} || end != value->data() + value->size() || n < 1 || n > 4)
        return "--com must be 1, 2, 3 or 4, not '" + std::string(*value) + "'";
      options.com = n;
    } else if (name == "--scene") {
      // Lowercase is for the lookup; the message quotes the value as typed.
      const auto scene = SceneKindFromName(Lower(*value));
      if (!scene)
        return "unknown scene '" + std::string(*value) + "' (i2c, lcd, counter, varying, board)";
      options.scene = *scene;
    } else {
      const auto fault = FaultFromName(Lower(*value));
      if (!fault)
        return "unknown fault '" + std::string(*value) +
               "' (none, silent, late-break, junk, short)";
      options.fault = *fault;
    }
  }
  return options;
}

}  // namespace ruva::sim
