/*
 * Scans a field's text from left to right and gives a number only if the scan reaches the end of
 * the text. Values are checked by hand, then rebuilt in a form std::from_chars takes, which
 * ignores the locale. Counts are summed digit by digit in 64 bits and narrowed last.
 */
#include "pulsegen/NumberSyntax.h"

#include <charconv>
#include <limits>
#include <string>

namespace ruva::pulsegen {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipBlanks(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  return i;
}

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// The result is a full long double, not yet rounded to 48 bits.
std::optional<TReal> ParseValueText(std::string_view text) {
  std::size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t mantissaStart = i;
  int digits = 0, points = 0, integerDigits = 0;
  bool leadingZeros = true;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      ++digits;
      if (text[i] != '0') leadingZeros = false;
      // Counts from the first nonzero digit before the point: "007.5" gives 1, "0.05" gives 0.
      if (points == 0 && !leadingZeros) ++integerDigits;
    } else if (text[i] == '.' && points == 0) {
      ++points;
    } else {
      break;
    }
  }
  if (digits == 0 && points == 0) return std::nullopt;
  const std::size_t mantissaEnd = i;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    const std::size_t expStart = i;
    while (i < text.size() && IsDigit(text[i])) {
      // Stops growing at six digits, so a long exponent cannot overflow; further digits are still
      // consumed.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (i == expStart) return std::nullopt;
    if (expNegative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  if (digits == 0) return negative ? -TReal{0} : TReal{0};  // a lone point

  // from_chars takes neither a sign nor a lone trailing point portably: give it
  // the digits in plain form, with the exponent written out again.
  std::string plain(text.substr(mantissaStart, mantissaEnd - mantissaStart));
  if (plain.back() == '.') plain.pop_back();
  if (plain.front() == '.') plain = "0" + plain;
  // "-.5E3" arrives here as "0.5" and becomes "0.5e3"; the sign is put back at the return.
  plain += 'e' + std::to_string(exponent);
  TReal v = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  // from_chars leaves v unset when out of range, so the size decides: "1E5000" gives 1 + 5000 > 0,
  // an infinity, and "1E-5000" gives 0.
  if (ec == std::errc::result_out_of_range) {
    // Magnitude ~ 10^(integerDigits + exponent): huge or tiny.
    v = integerDigits + exponent > 0 ? std::numeric_limits<TReal>::infinity() : TReal{0};
  } else if (ec != std::errc{} || end != plain.data() + plain.size()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

std::optional<std::int32_t> ParseCountText(std::string_view text) {
  std::size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t v = 0;
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  const std::size_t start = i;
  for (; i < text.size(); ++i) {
    if (hex) {
      const int d = HexDigit(text[i]);
      if (d < 0) return std::nullopt;
      v = v * 16 + d;
      // Checking after each digit also keeps the next multiplication far inside 64 bits.
      if (v > std::int64_t{0xFFFFFFFF}) return std::nullopt;  // by value: leading zeros are fine
    } else {
      if (!IsDigit(text[i])) return std::nullopt;
      v = v * 10 + (text[i] - '0');
      // Lets 2147483648 through because "-2147483648" is valid; without the minus the last range
      // check refuses it.
      if (v > std::int64_t{2147483648}) return std::nullopt;
    }
  }
  if (i == start) return std::nullopt;
  // The sign acts on the reinterpreted pattern: "-$FFFFFFFF" is 1, while "-$80000000" becomes
  // 2147483648 and is refused below.
  if (hex) v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  if (negative) v = -v;
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(v);
}

}  // namespace ruva::pulsegen
