// ReceiveBytes over a random byte stream cut into random chunks, starting
// from a random reception state. Checks that it never writes outside Samples,
// keeps ReceiveIndex in -1..2048, that BufferFull says whether it reached 2048,
// and that an armed reception stores exactly the bytes after the status byte.
#include <array>
#include <cstdint>
#include <vector>

#include "analyzer/acquisition/Reception.h"
#include "tests/fuzz/FuzzBytes.h"

using ruva::analyzer::kSampleCount;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ruva::fuzz::TFuzzBytes in(data, size);
  ruva::analyzer::TAnalyzerState s;
  // Start: armed (-1), before the first arm (0), mid-way, full, or a stray value.
  const std::uint8_t start = in.Byte();
  s.ReceiveIndex = static_cast<std::int16_t>(start < 64    ? -1
                                             : start < 96  ? 0
                                             : start < 240 ? in.Word() % (kSampleCount + 1)
                                                           : static_cast<std::int16_t>(in.Word()));
  const std::int16_t first = s.ReceiveIndex;
  const std::uint8_t chunkBits = in.Byte();
  std::vector<std::uint8_t> stream;

  while (!in.Empty()) {
    // Chunk lengths up to 4096 bytes (the serial backend's largest read), with
    // 0 and negative counts now and then.
    const std::uint8_t kind = in.Byte();
    const int count = kind < 16   ? -static_cast<int>(kind)
                      : kind < 32 ? in.Word() % 4097
                                  : kind & (chunkBits | 1);
    const auto chunk = in.Take(count > 0 ? static_cast<std::size_t>(count) : 0);
    std::vector<std::uint8_t> bytes(chunk.begin(), chunk.end());
    const std::int16_t before = s.ReceiveIndex;
    ReceiveBytes(s, bytes.data(), count > 0 ? static_cast<int>(bytes.size()) : count);
    stream.insert(stream.end(), bytes.begin(), bytes.end());

    RUVA_FUZZ_CHECK(s.BufferFull == (s.ReceiveIndex >= kSampleCount ? 1 : 0));
    RUVA_FUZZ_CHECK(s.ReceiveIndex >= before);
    if (before >= -1 && before <= kSampleCount)
      RUVA_FUZZ_CHECK(s.ReceiveIndex >= -1 && s.ReceiveIndex <= kSampleCount);
  }

  if (first == -1 && !stream.empty()) {
    RUVA_FUZZ_CHECK(s.StatusByte == stream[0]);
    const std::size_t samples = std::min<std::size_t>(stream.size() - 1, kSampleCount);
    for (std::size_t i = 0; i < samples; ++i) RUVA_FUZZ_CHECK(s.Samples[i] == stream[i + 1]);
    RUVA_FUZZ_CHECK(s.ReceiveIndex == static_cast<std::int16_t>(samples));
    for (std::size_t i = samples; i < kSampleCount; ++i) RUVA_FUZZ_CHECK(s.Samples[i] == 0);
  }
  return 0;
}
