// The recording model of Import from the streaming readers.

#include <cstring>
#include <limits>

#include "analyzer/files/Import.h"
#include "analyzer/files/RecordingStream.h"

namespace ruva::analyzer::files {

std::variant<TRecording, std::string> ReadRecording(std::span<const std::uint8_t> bytes) {
  auto opened = OpenRecordingBytes(bytes);
  if (!opened) return opened.Error();
  IRecordingStream& stream = *opened.Value();
  const TRecordingHeader& h = stream.Header();
  if (!h.rateMilliHz) return std::string("the session records no sample rate");
  TRecording rec;
  rec.format = h.format;
  std::vector<unsigned> bits;
  for (std::size_t i = 0; i < h.channelNames.size(); ++i)
    if (!h.channelNames[i].empty()) {
      rec.channels.push_back({h.channelNames[i], false, {}});
      bits.push_back(static_cast<unsigned>(i));
    }
  auto timeOf = [&](std::uint64_t i) {
    return static_cast<std::int64_t>(static_cast<__int128>(i) * 1'000'000'000'000'000 / *h.rateMilliHz);
  };
  const unsigned u = h.unitSize;
  std::vector<std::uint8_t> previous(u);
  std::uint64_t index = 0;
  while (true) {
    auto chunk = stream.Next();
    if (!chunk) return chunk.Error();
    const auto data = chunk.Value();
    if (data.empty()) break;
    for (std::size_t at = 0; at < data.size(); at += u, ++index) {
      const std::uint8_t* s = data.data() + at;
      if (index == 0) {
        for (std::size_t c = 0; c < bits.size(); ++c) rec.channels[c].initial = (s[bits[c] / 8] >> (bits[c] % 8)) & 1;
      } else if (std::memcmp(s, previous.data(), u) != 0) {
        for (std::size_t c = 0; c < bits.size(); ++c)
          if (((s[bits[c] / 8] ^ previous[bits[c] / 8]) >> (bits[c] % 8)) & 1)
            rec.channels[c].changes.push_back(timeOf(index));
      }
      std::memcpy(previous.data(), s, u);
    }
    index += stream.SkipRepeats(std::numeric_limits<std::uint64_t>::max());
  }
  if (index == 0) return std::string(h.format == ERecordingFormat::SigrokSession ? "the session holds no logic data"
                                                                                 : "the file holds no samples");
  rec.stepPs = h.format == ERecordingFormat::SaleaeCsv ? 0 : timeOf(1);
  rec.lengthPs = timeOf(h.format == ERecordingFormat::SaleaeCsv ? index - 1 : index);
  return rec;
}

std::variant<TRecording, std::string> ReadSigrokSession(std::span<const std::uint8_t> bytes) { return ReadRecording(bytes); }
std::variant<TRecording, std::string> ReadVcd(std::string_view text) {
  return ReadRecording({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}
std::variant<TRecording, std::string> ReadSaleaeCsv(std::string_view text) {
  return ReadRecording({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace ruva::analyzer::files
