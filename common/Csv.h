#pragma once
// A field of a CSV line (RFC 4180): quoted when it holds a separator, a quote
// or a line break of either kind, quotes doubled inside.

#include <string>
#include <string_view>

namespace ruva {

inline std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace ruva
