// The text font of the canvases: the display model's character patterns,
// with plain shapes where that set has others (yen at "\\", an arrow at "~").
#include <algorithm>
#include <array>

#include "analyzer/decoders/LcdController.h"
#include "analyzer/view/Canvas.h"
#include "analyzer/view/RasterCanvas.h"
#include "analyzer/view/TextFace.h"

namespace ruva::analyzer::view {

namespace {

using TGlyph = std::array<std::uint8_t, kGlyphRows>;

constexpr TGlyph kBackslash{0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00, 0x00};
constexpr TGlyph kTilde{0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00, 0x00};

// Codes for which LcdRomGlyph gives nothing stay blank. The two replacements come after the loop
// so that they win over the display's own patterns.
struct TFont {
  std::array<TGlyph, 95> glyphs{};  // 32..126
  TFont() {
    for (int code = 32; code <= 126; ++code)
      if (const auto g = decoders::LcdRomGlyph(static_cast<std::uint8_t>(code)))
        glyphs[static_cast<std::size_t>(code - 32)] = *g;
    glyphs['\\' - 32] = kBackslash;
    glyphs['~' - 32] = kTilde;
  }
};

// Built on the first call, and only once even if several threads draw.
const TFont& Font() {
  static const TFont font;
  return font;
}

}  // namespace

// Goes through unsigned char because a plain char may be negative from 128 up. A two-byte UTF-8
// letter therefore draws as two question marks. The pointer is to kGlyphRows bytes that live until
// the program ends.
const std::uint8_t* TextGlyph(char c) {
  const auto code = static_cast<unsigned char>(c);
  const int index = code >= 32 && code <= 126 ? code - 32 : '?' - 32;
  return Font().glyphs[static_cast<std::size_t>(index)].data();
}

void ICanvas::DrawText(int x, int y, std::string_view text, TRgb color, int scale) {
  scale = std::max(scale, 1);
  SetBrush(color);
  for (char c : text) {
    const std::uint8_t* glyph = TextGlyph(c);
    for (int row = 0; row < kGlyphRows; ++row) {
      // One fill per run of lit dots in the row.
      for (int column = 0; column < kGlyphColumns;) {
        if (!((glyph[row] >> (4 - column)) & 1)) {
          ++column;
          continue;
        }
        // `end` stops one past the last lit dot, matching FillRect's excluded right edge: dots 1
        // to 3 at scale 2 fill from x + 2 up to x + 8.
        int end = column;
        while (end < kGlyphColumns && ((glyph[row] >> (4 - end)) & 1)) ++end;
        FillRect(x + column * scale, y + row * scale, x + end * scale, y + (row + 1) * scale);
        column = end;
      }
    }
    x += TextAdvance(scale);
  }
}

void ICanvas::DrawLabel(int x, int baseline, std::string_view text, TRgb color, double px) {
  const int scale = DotScaleFor(px);
  // Seven dot rows lie above the baseline and the empty eighth starts on it. At px 18 the scale is
  // 2, so a baseline of 20 puts the top at 6.
  DrawText(x, baseline - 7 * scale, text, color, scale);
}

int ICanvas::LabelWidth(std::string_view text, double px) const {
  if (TextFaceAvailable()) return TextFaceWidth(text, px);
  // Counts bytes, as DrawText does: 3 of them at scale 2 take 3 * 12 - 2 = 34 pixels.
  return TextWidth(text.size(), DotScaleFor(px));
}

void TRasterCanvas::DrawLabel(int x, int baseline, std::string_view text, TRgb color, double px) {
  // The base version calls the virtual DrawText, so the dots still come from the raster override
  // below, which calls ForgetKnownRun() itself.
  if (!TextFaceAvailable()) return ICanvas::DrawLabel(x, baseline, text, color, px);
  ForgetKnownRun();
  TextFaceDraw(m_pixels.data(), m_width, m_height, x, baseline, text, px, color);
}

void TRasterCanvas::DrawText(int x, int y, std::string_view text, TRgb color, int scale) {
  scale = std::max(scale, 1);
  const std::uint32_t pixel = 0xFF000000u | (std::uint32_t{color.r} << 16) |
                              (std::uint32_t{color.g} << 8) | std::uint32_t{color.b};
  ForgetKnownRun();
  for (char c : text) {
    // x only grows, so nothing after this character can be visible; one left of the surface is
    // merely skipped.
    if (x >= m_width) break;
    if (x + TextAdvance(scale) > 0) {
      const std::uint8_t* glyph = TextGlyph(c);
      for (int py = std::max(y, 0); py < std::min(y + TextHeight(scale), m_height); ++py) {
        const std::uint8_t bits = glyph[(py - y) / scale];
        if (!bits) continue;
        std::uint32_t* line = m_pixels.data() + static_cast<std::size_t>(py) * m_width;
        for (int column = 0; column < kGlyphColumns; ++column) {
          if (!((bits >> (4 - column)) & 1)) continue;
          // Clipped per dot: with x at -3 and scale 2, column 1 spans -1 to 1 and only pixel 0 is
          // written.
          const int x0 = std::max(x + column * scale, 0);
          const int x1 = std::min(x + (column + 1) * scale, m_width);
          for (int px = x0; px < x1; ++px) line[px] = pixel;
        }
      }
    }
    x += TextAdvance(scale);
  }
}

}  // namespace ruva::analyzer::view
