// The RFC 2217 client on any byte stream from a server: it never yields more
// data bytes than it was given, the data does not depend on how the stream is
// split into reads, and data escaped by our own encoder comes back unchanged.
#include <cstdint>
#include <vector>

#include "link/Rfc2217.h"
#include "tests/fuzz/FuzzBytes.h"

using namespace ruva::link;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ruva::fuzz::TFuzzBytes in(data, size);
  const std::uint8_t splitEvery = static_cast<std::uint8_t>(in.Byte() | 1);
  const std::string_view stream = in.Rest();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
  const int n = static_cast<int>(stream.size());

  TRfc2217Client whole;
  whole.Start(38400, 8);
  const std::vector<std::uint8_t> once = whole.Receive(bytes, n);
  RUVA_FUZZ_CHECK(once.size() <= stream.size());

  TRfc2217Client split;
  split.Start(38400, 8);
  std::vector<std::uint8_t> pieces;
  for (int at = 0; at < n; at += splitEvery) {
    const int len = n - at < splitEvery ? n - at : splitEvery;
    const auto part = split.Receive(bytes + at, len);
    pieces.insert(pieces.end(), part.begin(), part.end());
  }
  RUVA_FUZZ_CHECK(pieces == once);
  RUVA_FUZZ_CHECK(split.TakeOutput() == whole.TakeOutput());
  RUVA_FUZZ_CHECK(split.Negotiated() == whole.Negotiated());

  const std::vector<std::uint8_t> escaped = EscapeTelnetData(bytes, n);
  TRfc2217Client fresh;
  const auto back = fresh.Receive(escaped.data(), static_cast<int>(escaped.size()));
  RUVA_FUZZ_CHECK(back == std::vector<std::uint8_t>(bytes, bytes + n));
  RUVA_FUZZ_CHECK(!fresh.HasOutput());
  return 0;
}
