/*
 * Builds a PNG in memory: pixels become RGB rows, each led by a filter byte, the rows are
 * compressed as one zlib stream, and the result is wrapped in chunks. The signature must come
 * first, then IHDR, IDAT and IEND in that order.
 */
#include "analyzer/view/Png.h"

#include <zlib.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace ruva::analyzer::view {

namespace {

// Most significant byte first, as PNG wants, whatever the host's byte order: 1200 (0x4B0) becomes
// 00 00 04 B0.
void Put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void Chunk(std::string& out, std::string_view type, std::string_view data) {
  // The length counts the data alone, while the CRC covers type and data; that is why the two are
  // joined in body first.
  Put32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body += data;
  out += body;
  const auto* bytes = reinterpret_cast<const Bytef*>(body.data());
  Put32(out, static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(body.size()))));
}

}  // namespace

TResult<std::string> EncodePng(const std::uint32_t* pixels, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Each row: filter type 0 (none), then R, G, B per pixel.
  const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(width);
  std::vector<Bytef> raw(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    Bytef* row = raw.data() + rowBytes * static_cast<std::size_t>(y);
    row[0] = 0;
    const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      row[1 + 3 * x] = static_cast<Bytef>(src[x] >> 16);
      row[2 + 3 * x] = static_cast<Bytef>(src[x] >> 8);
      row[3 + 3 * x] = static_cast<Bytef>(src[x]);
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<Bytef> packed(packedSize);
  // packedSize goes in as the room available and comes back as the bytes written, so IDAT below
  // takes packedSize and not packed.size().
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    return Fail("zlib could not compress the picture");

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, filters, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", std::string_view(reinterpret_cast<const char*>(packed.data()), packedSize));
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace ruva::analyzer::view
