#pragma once
// The proportional text of the decoder view and of its pictures: DejaVu Sans,
// anti-aliased in grey levels, drawn by Cairo straight into a 0xFFRRGGBB
// buffer. Cairo is loaded with dlopen on first use, so that a program that
// never draws (ruva-cli i2c, the main window alone) does not pay for it at
// start and does not link it. Where it cannot be loaded, TextFaceAvailable()
// is false and the canvases fall back on the dot font.
//
// Sizes are font sizes in pixels (the em square); widths are advances
// rounded up to whole pixels.

#include <cstdint>
#include <string_view>

#include "analyzer/view/Canvas.h"

namespace ruva::analyzer::view {

inline constexpr const char* kTextFamily = "DejaVu Sans";

bool TextFaceAvailable();
// The advance of the text, in pixels, rounded up.
int TextFaceWidth(std::string_view text, double px);
// Draws the text with its baseline at y, clipped to the buffer. Bytes are
// UTF-8.
void TextFaceDraw(std::uint32_t* bits, int width, int height, double x, double baseline,
                  std::string_view text, double px, TRgb color);

}  // namespace ruva::analyzer::view
