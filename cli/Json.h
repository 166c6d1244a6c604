#pragma once
// A small JSON writer for ruva-cli's --format json: objects, arrays, strings,
// numbers, booleans and null, written compact on one line. Commas come by
// themselves; the caller keeps the nesting right (a key inside an object
// before each value). Strings are escaped as JSON needs; a byte that is not
// part of valid UTF-8 is written as U+FFFD, so that the output always parses.

#include <cstdint>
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

}  // namespace ruva::cli
