// The decoder library's wrapper with the uart, spi and i2c decoders on random
// samples, cursors, clocks, channel maps and options. Annotations start within
// the decoded range and name their decoder; a decoder that needs a rate and
// has none reports an error; a decode never crashes or leaves state behind
// (the next input starts clean).
//
// Input: decoder, clock position (0 = external), cursor 1, cursor 2, whether
// to decode between the cursors, a byte per decoder channel (8 and above:
// unmapped), an option byte, then the samples (repeated to fill 2048).
#include <algorithm>
#include <cstdint>
#include <string>

#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/srd/SigrokDecode.h"
#include "tests/fuzz/FuzzBytes.h"

namespace srd = ruva::analyzer::srd;
using ruva::analyzer::kSampleCount;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ruva::fuzz::TFuzzBytes in(data, size);
  static const char* const kDecoders[] = {"uart", "spi", "i2c"};
  const std::string id = kDecoders[in.Byte() % 3];
  ruva::analyzer::TAnalyzerState s;
  ruva::analyzer::ApplyClockRow(s, in.Byte() % 14);
  s.SourceMode = s.ClockRange == 0 ? 1 : 0;
  s.Cursor1 = static_cast<std::int16_t>(in.Word() % kSampleCount);
  s.Cursor2 = static_cast<std::int16_t>(in.Word() % kSampleCount);
  const bool betweenCursors = in.Byte() & 1;

  static const srd::TDecoderInfo uart = srd::Describe("uart").Value();
  static const srd::TDecoderInfo spi = srd::Describe("spi").Value();
  static const srd::TDecoderInfo i2c = srd::Describe("i2c").Value();
  const srd::TDecoderInfo& info = id == "uart" ? uart : id == "spi" ? spi : i2c;
  srd::TDecoderSetup setup{id, {}, {}};
  std::vector<srd::TChannelInfo> channels = info.channels;
  channels.insert(channels.end(), info.optionalChannels.begin(), info.optionalChannels.end());
  for (const srd::TChannelInfo& c : channels)
    if (const std::uint8_t ch = in.Byte(); ch < 8) setup.channels.emplace_back(c.id, ch);
  const std::uint8_t option = in.Byte();
  if (id == "uart") {
    static const std::int64_t kBauds[] = {300, 9600, 19200, 31250, 115200, 250000, 1000000, 1};
    setup.options.emplace_back("baudrate", kBauds[option % 8]);
    setup.options.emplace_back("parity", std::string(option & 8 ? "even" : "none"));
  } else if (id == "spi") {
    setup.options.emplace_back("cpol", std::int64_t{option & 1});
    setup.options.emplace_back("cpha", std::int64_t{(option >> 1) & 1});
    setup.options.emplace_back("wordsize", std::int64_t{1 + (option >> 2) % 16});
  }
  const std::string_view samples = in.Rest();
  for (int i = 0; i < kSampleCount; ++i)
    s.Samples[i] = samples.empty() ? 0 : static_cast<std::uint8_t>(samples[i % samples.size()]);

  const srd::TStack stack = {setup};
  const ruva::analyzer::TCapture capture = CaptureOf(s);
  const srd::TDecodeInput input =
      srd::CaptureInput(capture, betweenCursors ? CursorRange(s) : ruva::analyzer::kWholeBuffer);
  const srd::TDecodeResult r = srd::Decode({&stack, 1}, input);
  const std::uint64_t first = input.firstSample, end = first + input.samples.size();
  for (const srd::TAnnotation& a : r.annotations) {
    // A decoder may end its last annotation past the samples (a bit that
    // the buffer cuts), never start one outside them.
    RUVA_FUZZ_CHECK(first <= a.start && a.start <= end && a.start <= a.end);
    RUVA_FUZZ_CHECK(a.decoder == id && a.instance == id + "-1");
    RUVA_FUZZ_CHECK(!a.texts.empty());
    RUVA_FUZZ_CHECK(a.annotationClass >= 0 &&
                    static_cast<std::size_t>(a.annotationClass) < info.annotations.size());
  }
  if (id == "uart" && !input.sampleRate) RUVA_FUZZ_CHECK(!r.Ok());
  return 0;
}
