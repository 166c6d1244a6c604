// The pulse generator's number syntax, and the change rules that read it.
//   ParseValueText accepts exactly the grammar of its header and agrees with
//   strtold on the value (an overflow is an infinity, an underflow 0).
//   ParseCountText (EditTN) agrees with a plain decimal/hex reading.
//   The change rule of a random field under a random lock, fed the same text,
//   keeps every timer count in 0..65535 and a sent count in 1..65535.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "pulsegen/NumberSyntax.h"
#include "pulsegen/TimingModel.h"
#include "tests/fuzz/FuzzBytes.h"
#include "tests/pulsegen/FakeView.h"

using namespace ruva::pulsegen;

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The value grammar, written out once more.
bool ValueGrammar(const std::string& t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0, points = 0;
  for (; i < t.size(); ++i) {
    if (Digit(t[i]))
      ++digits;
    else if (t[i] == '.' && points == 0)
      ++points;
    else
      break;
  }
  if (digits + points == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < t.size() && Digit(t[i])) ++i;
    if (i == start) return false;
  }
  return i == t.size();
}

std::optional<std::int64_t> CountReference(const std::string& t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  const bool hex = i < t.size() && t[i] == '$';
  const std::string digits = t.substr(i + (hex ? 1 : 0));
  if (digits.empty()) return std::nullopt;
  if (digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    return std::nullopt;
  std::int64_t v = 0;
  if (hex) {
    // Leading zeros do not count: up to eight significant hex digits.
    const auto first = digits.find_first_not_of('0');
    if (first != std::string::npos && digits.size() - first > 8) return std::nullopt;
    v = static_cast<std::int32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  } else {
    const auto first = digits.find_first_not_of('0');
    if (first != std::string::npos && digits.size() - first > 10) return std::nullopt;
    v = std::strtoll(digits.c_str(), nullptr, 10);
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return v;
}

void CheckValue(const std::string& text) {
  const auto v = ParseValueText(text);
  RUVA_FUZZ_CHECK(v.has_value() == ValueGrammar(text));
  if (!v) return;
  // strtold reads the same text (it takes a sign, "2." and ".5", not ".").
  const auto start = text.find_first_not_of(' ');
  std::string plain = text.substr(start);
  const auto point = plain.find('.');
  const bool lonePoint = point != std::string::npos && (point == 0 || !Digit(plain[point - 1])) &&
                         (point + 1 == plain.size() || !Digit(plain[point + 1]));
  if (lonePoint) {
    RUVA_FUZZ_CHECK(*v == 0);
    return;
  }
  char* end = nullptr;
  const long double ref = std::strtold(plain.c_str(), &end);
  RUVA_FUZZ_CHECK(end == plain.c_str() + plain.size());
  if (std::isinf(ref)) {
    RUVA_FUZZ_CHECK(std::isinf(*v) && std::signbit(*v) == std::signbit(ref));
  } else if (std::fabs(ref) < LDBL_MIN) {
    RUVA_FUZZ_CHECK(*v == ref || *v == 0);
  } else {
    RUVA_FUZZ_CHECK(*v == ref);
  }
}

void CheckChangeRule(std::uint8_t selector, const std::string& text) {
  TPulseGenState s;
  test::TFakeView v;
  for (auto f : kValueFields) ChangeGuard(s, f) = 1;
  v.lock = static_cast<ELock>(1 + selector % 4);
  SetTi(s, 500);
  SetTp(s, v, 500);
  RefreshFields(s, v);
  const auto field = kValueFields[(selector >> 2) % 5];
  v.texts[field] = text;
  RunChangeRule(s, v, field, (selector & 0x80) != 0);
  RefreshFields(s, v);
  for (auto count : {s.FineCountTi, s.CoarseCountTi, s.FineCountTp, s.CoarseCountTp})
    RUVA_FUZZ_CHECK(count >= 0 && count <= 65535);
  for (auto count : {s.CountTi, s.CountTp}) RUVA_FUZZ_CHECK(count >= 1 && count <= 65535);
  RUVA_FUZZ_CHECK(s.TimerRange == 1 || s.TimerRange == 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ruva::fuzz::TFuzzBytes in(data, size);
  const std::uint8_t selector = in.Byte();
  const std::string text(in.Rest());
  CheckValue(text);

  const auto count = ParseCountText(text);
  const auto ref = CountReference(text);
  RUVA_FUZZ_CHECK(count.has_value() == ref.has_value());
  if (count) RUVA_FUZZ_CHECK(*count == *ref);

  CheckChangeRule(selector, text);
  return 0;
}
