#pragma once
// JSON text for ruva-cli's machine-readable output: one object per line,
// built member by member. Strings are escaped so that any bytes give valid
// JSON: quotes, backslashes and control characters escaped, and bytes that
// are not UTF-8 replaced by U+FFFD (a decoder's text or a file name may hold
// any bytes). Numbers that JSON cannot hold (NaN, infinities) become null.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruva::cli {

// The text as a JSON string, quotes included.
std::string JsonString(std::string_view text);
// A finite number as the shortest text that reads back as the same double;
// "null" otherwise.
std::string JsonNumber(double value);

// {"key":value,...} in the order the members are added. Keys are escaped too.
class TJsonObject {
 public:
  TJsonObject& Add(std::string_view key, std::string_view value);
  TJsonObject& Add(std::string_view key, const char* value) {
    return Add(key, std::string_view(value));
  }
  TJsonObject& Add(std::string_view key, std::int64_t value);
  TJsonObject& Add(std::string_view key, std::uint64_t value);
  TJsonObject& Add(std::string_view key, int value) {
    return Add(key, static_cast<std::int64_t>(value));
  }
  TJsonObject& Add(std::string_view key, double value);
  TJsonObject& Add(std::string_view key, bool value);
  TJsonObject& Add(std::string_view key, const std::vector<std::string>& values);
  // A member whose value is already JSON text (a nested object, an array).
  TJsonObject& AddRaw(std::string_view key, std::string_view json);
  TJsonObject& AddNull(std::string_view key);
  // Adds the member only when there is a value; null otherwise.
  template <class T>
  TJsonObject& Add(std::string_view key, const std::optional<T>& value) {
    return value ? Add(key, *value) : AddNull(key);
  }

  // The object's text, without a line end.
  std::string Text() const { return m_text + "}"; }

 private:
  void Key(std::string_view key);
  std::string m_text = "{";
};

}  // namespace ruva::cli
