#pragma once
// Small text pieces shared by the import's readers and its time texts and by
// the session writer's rate text. Qt-free.

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ruva::analyzer::files::text {

inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

inline std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct TDecimalUnit {
  std::int64_t scale;  // of one unit, in the value's own unit
  const char* name;
};

// A value >= 0 in the first of `units` (largest first) that it reaches, as
// the shortest exact decimal: "1.5 ms", "62.5 Hz". Empty below all of them.
inline std::string ExactInUnit(std::int64_t value, std::initializer_list<TDecimalUnit> units) {
  for (const TDecimalUnit& u : units) {
    if (value < u.scale) continue;
    std::string out = std::to_string(value / u.scale);
    if (const std::int64_t rest = value % u.scale; rest != 0) {
      std::string digits = std::to_string(rest + u.scale).substr(1);  // zero-padded
      while (!digits.empty() && digits.back() == '0') digits.pop_back();
      out += "." + digits;
    }
    return out + " " + u.name;
  }
  return {};
}

}  // namespace ruva::analyzer::files::text
