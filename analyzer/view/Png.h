#pragma once
// A PNG file of a pixel buffer: 8-bit RGB, no interlace, zlib-compressed.
// Small on purpose: ruva-cli writes pictures without any GUI library.

#include <cstdint>
#include <string>

#include "common/Result.h"

namespace ruva::analyzer::view {

// pixels: width * height values 0xAARRGGBB, row 0 first (alpha is dropped).
// Fails only if zlib cannot compress the rows.
TResult<std::string> EncodePng(const std::uint32_t* pixels, int width, int height);

}  // namespace ruva::analyzer::view
