/*
 * Builds JSON text piece by piece in one string, without line breaks or spaces between the parts.
 * The writer keeps a stack with one flag per open object or array, and BeforeValue uses it to
 * place the commas, so callers only give keys and values in order. Begin and End calls must pair
 * up, and a key must be followed by exactly one value. TJsonObject is a thin layer that writes a
 * key and its value in one call.
 */
#include "cli/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ruva::cli {

namespace {

// The length of the UTF-8 sequence at text[i], 0 when it is not a well-formed
// one (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  std::size_t n = 0;
  std::uint32_t cp = 0, least = 0;
  // The lead byte fixes the length n, the first bits of the code point and the least value that
  // needs this length. C0 and C1 could only start overlong forms, and F5 and above would pass
  // U+10FFFF.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, cp = b & 0x1Fu, least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, cp = b & 0x0Fu, least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, cp = b & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
    // Each further byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC. E0
    // 80 80 ends as 0, below 0x800, and is refused as overlong.
    cp = (cp << 6) | (byte(i + k) & 0x3Fu);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  json.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      if (const std::size_t n = Utf8Length(text, i)) {
        json.append(text.substr(i, n));
        i += n;
      } else {
        json += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no character
        // Only one byte is skipped, so a valid character right after a bad byte is kept; two bad
        // bytes give two replacements.
        ++i;
      }
      continue;
    }
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      case '\b':
        json += "\\b";
        break;
      case '\f':
        json += "\\f";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          json += escape;
        } else {
          json += static_cast<char>(c);
        }
    }
    ++i;
  }
  return json + "\"";
}

std::string JsonNumber(double value) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(value)) return "null";
  char digits[32];
  // Gives the shortest digits that read back as the same double, independent of the locale; 32
  // characters are enough for any of them.
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, r.ptr);
}

// Writes the comma that a key or value may need. A value right after its key needs none; otherwise
// the innermost flag tells whether this is the first entry. For {"a":1,"b":2} the key "a" clears
// the flag, 1 follows its key, and "b" finds the flag cleared and gets the comma. At top level the
// stack is empty and no comma is written.
void TJsonWriter::BeforeValue() {
  if (m_afterKey) {
    m_afterKey = false;
    return;
  }
  if (!m_first.empty()) {
    if (!m_first.back()) m_text += ',';
    m_first.back() = false;
  }
}

TJsonWriter& TJsonWriter::BeginObject() {
  BeforeValue();
  m_text += '{';
  m_first.push_back(true);
  return *this;
}

// Needs an open object, as pop_back on an empty stack is undefined. The enclosing flag was already
// cleared when this object began, so the next entry there gets its comma.
TJsonWriter& TJsonWriter::EndObject() {
  m_text += '}';
  m_first.pop_back();
  return *this;
}

TJsonWriter& TJsonWriter::BeginArray() {
  BeforeValue();
  m_text += '[';
  m_first.push_back(true);
  return *this;
}

TJsonWriter& TJsonWriter::EndArray() {
  m_text += ']';
  m_first.pop_back();
  return *this;
}

// The key itself takes the comma, and m_afterKey then keeps its value from adding a second one.
TJsonWriter& TJsonWriter::Key(std::string_view key) {
  BeforeValue();
  m_text += JsonString(key);
  m_text += ':';
  m_afterKey = true;
  return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view text) {
  BeforeValue();
  m_text += JsonString(text);
  return *this;
}

TJsonWriter& TJsonWriter::Int(std::int64_t value) {
  BeforeValue();
  m_text += std::to_string(value);
  return *this;
}

TJsonWriter& TJsonWriter::Number(double value) {
  BeforeValue();
  m_text += JsonNumber(value);
  return *this;
}

TJsonWriter& TJsonWriter::Bool(bool value) {
  BeforeValue();
  m_text += value ? "true" : "false";
  return *this;
}

TJsonWriter& TJsonWriter::Null() {
  BeforeValue();
  m_text += "null";
  return *this;
}

// The text goes in unchecked and unescaped, so it must be one complete JSON value.
TJsonWriter& TJsonWriter::Raw(std::string_view json) {
  BeforeValue();
  m_text += json;
  return *this;
}

TJsonObject& TJsonObject::Add(std::string_view key, std::string_view value) {
  m_w.Key(key).String(value);
  return *this;
}

TJsonObject& TJsonObject::Add(std::string_view key, std::int64_t value) {
  m_w.Key(key).Int(value);
  return *this;
}

// Int takes a signed number and would turn 18446744073709551615 into -1, so the digits are made
// here and passed on raw.
TJsonObject& TJsonObject::Add(std::string_view key, std::uint64_t value) {
  m_w.Key(key).Raw(std::to_string(value));
  return *this;
}

TJsonObject& TJsonObject::Add(std::string_view key, double value) {
  m_w.Key(key).Number(value);
  return *this;
}

TJsonObject& TJsonObject::Add(std::string_view key, bool value) {
  m_w.Key(key).Bool(value);
  return *this;
}

TJsonObject& TJsonObject::Add(std::string_view key, const std::vector<std::string>& values) {
  m_w.Key(key).BeginArray();
  for (const std::string& v : values) m_w.String(v);
  m_w.EndArray();
  return *this;
}

TJsonObject& TJsonObject::AddRaw(std::string_view key, std::string_view json) {
  m_w.Key(key).Raw(json);
  return *this;
}

TJsonObject& TJsonObject::AddNull(std::string_view key) {
  m_w.Key(key).Null();
  return *this;
}

}  // namespace ruva::cli
