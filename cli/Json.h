#pragma once
// A small JSON writer for ruva-cli's --format json: objects, arrays, strings,
// numbers, booleans and null, written compact on one line. Commas come by
// themselves; the caller keeps the nesting right (a key inside an object
// before each value). Strings are escaped as JSON needs; a byte that is not
// part of valid UTF-8 is written as U+FFFD, so that the output always parses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruva::cli {

class TJsonWriter {
 public:
  TJsonWriter& BeginObject();
  TJsonWriter& EndObject();
  TJsonWriter& BeginArray();
  TJsonWriter& EndArray();
  TJsonWriter& Key(std::string_view key);
  TJsonWriter& String(std::string_view text);
  TJsonWriter& Int(std::int64_t value);
  // The shortest text that reads back as the same double; NaN and infinity,
  // which JSON cannot hold, as null.
  TJsonWriter& Number(double value);
  TJsonWriter& Bool(bool value);
  TJsonWriter& Null();
  // A value that is already JSON text (a nested object, an array).
  TJsonWriter& Raw(std::string_view json);

  // The document so far.
  const std::string& Text() const { return m_text; }

 private:
  void BeforeValue();

  std::string m_text;
  std::vector<bool> m_first;  // per open object or array: no member written yet
  bool m_afterKey = false;
};

// text as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);
// A finite number as the shortest text that reads back as the same double;
// "null" otherwise.
std::string JsonNumber(double value);

// One object a line, built member by member (for output that is a flat
// record); TJsonWriter above for nested documents, which writes it.
// {"key":value,...} in the order the members are added. Keys are escaped too.
class TJsonObject {
 public:
  TJsonObject() { m_w.BeginObject(); }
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
  std::string Text() const { return m_w.Text() + "}"; }

 private:
  TJsonWriter m_w;
};

}  // namespace ruva::cli
