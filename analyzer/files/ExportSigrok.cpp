/*
 * Packs the samples and channel names of a capture into a sigrok session, a zip built in memory.
 * The TCapture overload of SigrokSessionBytes passes its samples and period to the span overload,
 * which builds the metadata text, opens an archive over a TZipBuffer, adds three members through
 * AddMember, closes it and hands the bytes out. Zip() dereferences ZipLibrary() unchecked, so the
 * library test has to come before the first archive call.
 */
#include "analyzer/files/ExportSigrok.h"

#include "analyzer/decoders/NativeWiring.h"
#include "analyzer/files/TextParts.h"
#include "analyzer/files/ZipBuffer.h"
#include "analyzer/files/ZipLibrary.h"

namespace ruva::analyzer::files {

namespace {

// Called only once ZipLibrary() has been checked (the entry points below).
const TZipLibrary& Zip() { return *ZipLibrary(); }

using TBytesOrError = TResult<std::vector<std::uint8_t>>;

bool AddMember(zipFile zip, const char* name, const void* data, std::size_t size) {
  zip_fileinfo info{};
  // A fixed time (1 Jan 1980, the format's first day): the same samples give the same bytes.
  info.tmz_date.tm_mday = 1;
  info.tmz_date.tm_year = 1980;
  if (Zip().zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0) != ZIP_OK)
    return false;
  const bool written = Zip().zipWriteInFileInZip(zip, data, static_cast<unsigned>(size)) == ZIP_OK;
  // The close comes first in the condition so that the opened member is closed even when writing
  // its data failed.
  return Zip().zipCloseFileInZip(zip) == ZIP_OK && written;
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
  // An empty field still uses up its channel: "SCL,,INT" names CH0 and CH2 and leaves CH1 as it
  // was. A trailing comma counts as one more empty field, so eight names and a comma give nullopt.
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
    // Probes count from 1, so CH0 is probe1 and CH7 is probe8.
    metadata += "probe" + std::to_string(i + 1) + "=" + name + "\n";
  }
  metadata += "unitsize=1\n";
  static const char kVersion[] = "2";

  if (!ZipLibrary()) return Fail(std::string("cannot write the sigrok session: ") + kNoZipLibrary);
  TZipBuffer buffer;
  zlib_filefunc64_def io = ZipBufferFunctions(buffer);
  zipFile zip = Zip().zipOpen2_64("session", APPEND_STATUS_CREATE, nullptr, &io);
  if (!zip) return Fail("cannot write the sigrok session");
  // Size 1 leaves out the string's terminating zero. The first member that fails stops the rest
  // from being added.
  const bool added = AddMember(zip, "version", kVersion, 1) &&
                     AddMember(zip, "metadata", metadata.data(), metadata.size()) &&
                     AddMember(zip, "logic-1-1", samples.data(), samples.size());
  // zipClose stands first so that it runs even after a failed member and releases the archive. It
  // also writes the zip's central directory, so the buffer is complete only after this call.
  if (Zip().zipClose(zip, nullptr) != ZIP_OK || !added || buffer.bytes.empty())
    return Fail("cannot write the sigrok session");
  return std::move(buffer.bytes);
}

TBytesOrError SigrokSessionBytes(const TCapture& capture, const TChannelNames& names) {
  return SigrokSessionBytes(capture.samples, SamplePeriodUs(capture), names);
}

}  // namespace ruva::analyzer::files
