#include "cli/Options.h"

namespace ruva::cli {

bool TParsedArgs::Has(std::string_view name) const {
  for (const auto& [n, v] : options)
    if (n == name) return true;
  return false;
}

std::optional<std::string> TParsedArgs::Last(std::string_view name) const {
  std::optional<std::string> value;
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
    const bool shortOption = a.size() == 2 && a[0] == '-' && a[1] != '-';  // "-o"
    if (!optionsEnded && shortOption) {
      const std::string name = a.substr(1);
      bool known = false;
      for (const TOptionSpec& s : specs)
        if (s.name == name && s.takesValue) known = true;
      if (!known) return "unknown option -" + name;
      if (i + 1 >= args.size()) return "option -" + name + " needs a value";
      parsed.options.emplace_back(name, args[++i]);
      continue;
    }
    if (optionsEnded || a.size() < 3 || a.compare(0, 2, "--") != 0) {
      if (a == "--") {
        optionsEnded = true;
        continue;
      }
      parsed.positional.push_back(a);
      continue;
    }
    std::string name = a.substr(2);
    std::optional<std::string> value;
    if (const auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const TOptionSpec* spec = nullptr;
    for (const TOptionSpec& s : specs)
      if (s.name == name) spec = &s;
    if (!spec) return "unknown option --" + name;
    if (!spec->takesValue) {
      if (value) return "option --" + name + " takes no value";
      parsed.options.emplace_back(name, "");
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) return "option --" + name + " needs a value";
      value = args[++i];
    }
    parsed.options.emplace_back(name, *value);
  }
  return parsed;
}

}  // namespace ruva::cli
