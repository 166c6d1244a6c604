// The JSON text of ruva-cli's machine-readable output: escapes that keep any
// bytes valid JSON, numbers that read back as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "cli/Json.h"

namespace ruva::cli {
namespace {

TEST(Json, StringsEscapeWhatJsonCannotHoldAsIs) {
  struct TCase {
    std::string text, json;
  };
  // The string with \0 is built with its length, as a plain literal would end at the NUL. Bytes
  // that are not UTF-8 are replaced one by one: the cut E2 82 gives two U+FFFD, and F4 90 80 80
  // gives four.
  for (const TCase& c : std::vector<TCase>{
           {"", "\"\""},
           {"plain 48", "\"plain 48\""},
           {"say \"hi\"", "\"say \\\"hi\\\"\""},
           {"a\\b", "\"a\\\\b\""},
           {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
           {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
           {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
           // Not UTF-8: a lone continuation byte, a cut sequence, an overlong
           // slash, a surrogate, past U+10FFFF, Latin-1.
           {"\x80", "\"\xEF\xBF\xBD\""},
           {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
           {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
           {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
           {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
           {"caf\xE9", "\"caf\xEF\xBF\xBD\""}}) {
    EXPECT_EQ(JsonString(c.text), c.json) << c.text;
  }
}

TEST(Json, NumbersReadBackAndNonFiniteOnesAreNull) {
  // Compared exactly, not within a tolerance: 0.1 + 0.2 must keep enough digits to differ from
  // 0.3, and the largest and the smallest positive double must survive as well.
  for (double v : {0.0, 0.00031, 1e-9, 123456789.125, 0.1 + 0.2, -2.5,
                   std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()})
    EXPECT_EQ(std::strtod(JsonNumber(v).c_str(), nullptr), v) << JsonNumber(v);
  // Reading back is not enough; the short decimal form is wanted, with no exponent and no trailing
  // digits.
  EXPECT_EQ(JsonNumber(0.00031), "0.00031");
  EXPECT_EQ(JsonNumber(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(JsonNumber(-std::numeric_limits<double>::infinity()), "null");
}

TEST(Json, ObjectsKeepTheirMembersInOrder) {
  EXPECT_EQ(TJsonObject().Text(), "{}");
  const std::vector<std::string> texts = {"Address write: 50", "AW"};
  // The first number is 2^64 - 1, which neither a signed integer nor a double can hold. An empty
  // optional becomes null but an empty list [], and keys are escaped like values. AddRaw takes
  // finished JSON, so the inner object is not quoted as a string.
  EXPECT_EQ(TJsonObject()
                .Add("start", std::uint64_t{18446744073709551615u})
                .Add("delta", std::int64_t{-3})
                .Add("time", 0.5)
                .Add("decoder", "i2c")
                .Add("ok", true)
                .AddNull("row")
                .Add("rate", std::optional<std::uint64_t>())
                .Add("texts", texts)
                .Add("k\"ey", std::vector<std::string>{})
                .AddRaw("inner", TJsonObject().Add("a", 1).Text())
                .Text(),
            "{\"start\":18446744073709551615,\"delta\":-3,\"time\":0.5,\"decoder\":\"i2c\","
            "\"ok\":true,\"row\":null,\"rate\":null,\"texts\":[\"Address write: 50\",\"AW\"],"
            "\"k\\\"ey\":[],\"inner\":{\"a\":1}}");
}

}  // namespace
}  // namespace ruva::cli
