#include "analyzer/files/ExportSigrok.h"

#include <zip.h>

#include "analyzer/decoders/NativeWiring.h"
#include "analyzer/files/Export.h"
#include "analyzer/files/TextParts.h"

namespace ruva::analyzer::files {

namespace {

using TBytesOrError = std::variant<std::vector<std::uint8_t>, std::string>;

TBytesOrError ZipFailure(zip_t* zip) {
  std::string why = zip ? zip_strerror(zip) : "cannot create the zip file";
  if (zip) zip_discard(zip);
  return TBytesOrError(std::in_place_index<1>, "cannot write the sigrok session: " + why);
}

bool AddMember(zip_t* zip, const char* name, const void* data, std::size_t size) {
  zip_source_t* src = zip_source_buffer(zip, data, size, 0);
  if (!src) return false;
  if (zip_file_add(zip, name, src, ZIP_FL_ENC_UTF_8) < 0) {
    zip_source_free(src);
    return false;
  }
  return true;
}

}  // namespace

TChannelNames DefaultChannelNames() {
  TChannelNames names;
  for (int i = 0; i < 8; ++i) names[static_cast<std::size_t>(i)] = "CH" + std::to_string(i);
  return names;
}

std::optional<TChannelNames> ChannelNamesOf(std::string_view spec) {
  TChannelNames names = DefaultChannelNames();
  std::string lower;
  for (char c : spec) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "i2c" || lower == "lcd") {
    for (const decoders::TWire& w : lower == "i2c"
                                        ? std::span<const decoders::TWire>(decoders::kI2cWiring)
                                        : std::span<const decoders::TWire>(decoders::kLcdWiring))
      names[static_cast<std::size_t>(w.channel)] = w.name;
    return names;
  }
  std::size_t ch = 0, from = 0;
  while (from <= spec.size()) {
    if (ch == names.size()) return std::nullopt;
    const auto comma = spec.find(',', from);
    const std::string_view name =
        spec.substr(from, comma == std::string_view::npos ? spec.npos : comma - from);
    if (!name.empty()) names[ch] = std::string(name);
    ++ch;
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return names;
}

std::string SigrokRateText(std::int32_t periodUs) {
  if (periodUs <= 0) return {};
  // 1e6 / period Hz; the clock list's periods give at most one decimal (62.5 Hz).
  const std::int64_t milliHz = 1'000'000'000 / periodUs;
  const std::string exact =
      text::ExactInUnit(milliHz, {{1'000'000'000, "MHz"}, {1'000'000, "kHz"}, {1'000, "Hz"}});
  return exact.empty() ? "1 Hz" : exact;
}

TBytesOrError SigrokSessionBytes(std::span<const std::uint8_t, kSampleCount> samples,
                                 std::int32_t periodUs, const TChannelNames& names) {
  std::string metadata =
      "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\ntotal probes=8\n";
  if (periodUs > 0) metadata += "samplerate=" + SigrokRateText(periodUs) + "\n";
  metadata += "total analog=0\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A name is one line of the metadata: no line breaks inside.
    std::string name;
    for (char c : names[i]) name += (c == '\n' || c == '\r') ? ' ' : c;
    if (name.empty()) name = "CH" + std::to_string(i);
    metadata += "probe" + std::to_string(i + 1) + "=" + name + "\n";
  }
  metadata += "unitsize=1\n";
  static const char kVersion[] = "2";

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (!out) return ZipFailure(nullptr);
  zip_t* zip = zip_open_from_source(out, ZIP_TRUNCATE, nullptr);
  if (!zip) {
    zip_source_free(out);
    return ZipFailure(nullptr);
  }
  zip_source_keep(out);  // read back after zip_close
  if (!AddMember(zip, "version", kVersion, 1) ||
      !AddMember(zip, "metadata", metadata.data(), metadata.size()) ||
      !AddMember(zip, "logic-1-1", samples.data(), samples.size())) {
    zip_source_free(out);
    return ZipFailure(zip);
  }
  if (zip_close(zip) != 0) {
    zip_source_free(out);
    return ZipFailure(zip);
  }
  std::vector<std::uint8_t> bytes;
  zip_stat_t st;
  if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
    bytes.resize(static_cast<std::size_t>(st.size));
    const zip_int64_t n = zip_source_read(out, bytes.data(), bytes.size());
    zip_source_close(out);
    if (n < 0 || static_cast<std::size_t>(n) != bytes.size()) bytes.clear();
  }
  zip_source_free(out);
  if (bytes.empty())
    return TBytesOrError(std::in_place_index<1>, "cannot write the sigrok session");
  return bytes;
}

TBytesOrError SigrokSessionBytes(const TAnalyzerState& state, const TChannelNames& names) {
  return SigrokSessionBytes(state.Samples, SamplePeriodUs(state), names);
}

}  // namespace ruva::analyzer::files
