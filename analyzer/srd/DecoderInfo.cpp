// What SigrokDecode.h says of a decoder and its options, beside the library:
// the decode worker and the program both use it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "analyzer/srd/SigrokDecode.h"
#include "analyzer/srd/SrdLibrary.h"

namespace ruva::analyzer::srd {

const TOptionInfo* TDecoderInfo::Option(std::string_view key) const {
  for (const TOptionInfo& o : options)
    if (o.id == key) return &o;
  return nullptr;
}

// Places run through both lists as one: with two required channels, the first optional one is 2.
// An id in both lists gives the required channel's place.
int TDecoderInfo::ChannelIndex(std::string_view key) const {
  for (std::size_t i = 0; i < channels.size(); ++i)
    if (channels[i].id == key) return static_cast<int>(i);
  for (std::size_t i = 0; i < optionalChannels.size(); ++i)
    if (optionalChannels[i].id == key) return static_cast<int>(channels.size() + i);
  return -1;
}

int TDecoderInfo::RowOfClass(int annotationClass) const {
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (std::find(rows[r].classes.begin(), rows[r].classes.end(), annotationClass) !=
        rows[r].classes.end())
      return static_cast<int>(r);
  return -1;
}

std::string OptionText(const TOptionValue& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    char text[64];
    // %g keeps six significant digits and drops trailing zeros: 2.0 reads "2", 1234567.0 reads
    // "1.23457e+06".
    std::snprintf(text, sizeof text, "%g", *d);
    return text;
  }
  return std::get<std::string>(v);
}

std::optional<TOptionValue> ValueOfType(const TOptionValue& like, std::string_view text) {
  // The C parsers below need a terminated string, which a string_view does not promise.
  const std::string t(text);
  if (std::holds_alternative<std::string>(like)) return TOptionValue(t);
  // Without this check an empty text would pass as 0, since the parse would end at once on the
  // terminator.
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  // strtoll and strtod set errno on a range error but do not clear it, so a stale value would
  // refuse a good number.
  errno = 0;
  if (std::holds_alternative<std::int64_t>(like)) {
    const long long v = std::strtoll(t.c_str(), &end, 10);
    // end stands on the first character not parsed: "12x" stops at the x, "1.5" at the point, and
    // both are refused.
    if (errno != 0 || *end != '\0') return std::nullopt;
    return TOptionValue(static_cast<std::int64_t>(v));
  }
  const double v = std::strtod(t.c_str(), &end);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return TOptionValue(v);
}

TResult<TOptionValue> ParseOptionValue(const TDecoderInfo& d, const TOptionInfo& option,
                                       std::string_view text) {
  // The default's type decides the parse; option.values is not consulted here.
  if (auto v = ValueOfType(option.def, text)) return *std::move(v);
  return Fail("option \"" + option.id + "\" of decoder \"" + d.id + "\" takes " +
              library::TypeName(option.def) + ", not \"" + std::string(text) + "\"");
}

}  // namespace ruva::analyzer::srd
