/*
 * Maps text between code page 1252 and UTF-8, one character at a time through its Unicode number.
 * One direction looks a byte up and encodes the result; the other decodes a character and searches
 * the same table backwards. What cannot be converted turns into '?', so neither direction fails.
 * Remarks take the second route and then have their line ends made uniform.
 */
#include "analyzer/files/Cp1252.h"

#include <array>

namespace ruva::analyzer::files {

namespace {

// 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// Three bytes are enough, as the characters come from Cp1252Char and none lies above 0x2122. The
// euro sign 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The next character of UTF-8 text at `at`, which moves past it; malformed
// input (a stray continuation byte, a cut sequence, an overlong form, a
// surrogate) is one invalid character per byte.
constexpr char32_t kInvalid = 0xFFFFFFFF;
// The caller must make sure that `at` is inside the text, because the first byte is read
// unchecked.
char32_t NextChar(std::string_view s, std::size_t& at) {
  const auto b = static_cast<unsigned char>(s[at++]);
  if (b < 0x80) return b;
  int more = 0;
  char32_t c = 0;
  // The lead byte ranges leave out C0 and C1, which could only begin overlong forms, and F5
  // upwards, which would exceed 0x10FFFF.
  if (b >= 0xC2 && b <= 0xDF) {
    more = 1;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more = 2;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    more = 3;
    c = b & 0x07;
  } else {
    return kInvalid;
  }
  // Looks ahead on a copy. On failure `at` has passed the lead byte only, so decoding resumes at
  // the very next byte and a valid character after a cut sequence is not lost.
  std::size_t p = at;
  for (int i = 0; i < more; ++i, ++p) {
    if (p >= s.size()) return kInvalid;
    const auto n = static_cast<unsigned char>(s[p]);
    if ((n & 0xC0) != 0x80) return kInvalid;
    c = c << 6 | (n & 0x3F);
  }
  const bool overlong = (more == 2 && c < 0x800) || (more == 3 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kInvalid;
  at = p;
  return c;
}

}  // namespace

char32_t Cp1252Char(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : byte;
}

unsigned char Cp1252Byte(char32_t c) {
  // 0x80..0x9F must go through the table: 0x81 is found there and keeps its byte, while 0x80 is
  // not and becomes '?'.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == c) return static_cast<unsigned char>(0x80 + i);
  return '?';
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // The cast to unsigned matters where char is signed: byte 0x80 must arrive as 128, not as a
  // negative number.
  for (char b : bytes) AppendUtf8(out, Cp1252Char(static_cast<unsigned char>(b)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t c = NextChar(utf8, at);
    out.push_back(static_cast<char>(c == kInvalid ? '?' : Cp1252Byte(c)));
  }
  return out;
}

std::string RemarkOfUtf8(std::string_view utf8) {
  const std::string bytes = Utf8ToCp1252(utf8);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      out += "\r\n";
      // Skips the LF of a CR LF pair, which would otherwise count as a second line end. Two LFs in
      // a row remain two line ends, so blank lines survive.
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    out.push_back(bytes[i]);
  }
  return out;
}

}  // namespace ruva::analyzer::files
