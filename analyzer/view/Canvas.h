#pragma once
// ICanvas: the drawing surface the diagram is drawn on, with the primitives of
// the old toolkit's surface and nothing more. Coordinates are pixels, origin at
// the top left, x to the right, y downwards; anything outside the surface is
// clipped away without error.

#include <cstdint>
#include <string_view>

namespace ruva::analyzer::view {

struct TRgb {
  std::uint8_t r, g, b;
  bool operator==(const TRgb&) const = default;
};

// How a pen pixel combines with the pixel under it. Fills always copy.
enum class EPenMode : std::uint8_t {
  Copy,  // pixel := pen colour
  Xor,   // pixel := pixel XOR pen colour; the same line drawn twice restores the picture
  Mask,  // pixel := pixel AND pen colour
};

// Dashed and dotted patterns exist for width 1 only; see TRasterCanvas for the
// patterns. A wider pen always draws solid.
enum class EPenStyle : std::uint8_t { Solid, Dash, Dot };

class ICanvas {
 public:
  virtual ~ICanvas() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Width in device pixels, at least 1 (below acts as 1). The screen's raster
  // canvas draws widths 1 and 2 (wider acts as 2); a printer canvas draws any.
  virtual void SetPen(TRgb color, int width, EPenStyle style, EPenMode mode) = 0;
  virtual void SetBrush(TRgb color) = 0;
  // Fills left <= x < right, top <= y < bottom with the brush, always in copy
  // mode. An empty or inverted rectangle fills nothing.
  virtual void FillRect(int left, int top, int right, int bottom) = 0;
  virtual void MoveTo(int x, int y) = 0;
  // Draws from the pen position to (x, y) with the pen; the end point itself is
  // NOT drawn (a line to the pen position draws nothing). The pen moves there.
  virtual void LineTo(int x, int y) = 0;
  // Text in the 5 x 8 dot font of the display model, every dot scale x scale
  // pixels (scale below 1 acts as 1), the top left of its first cell at
  // (x, y). A character advances TextAdvance(scale) pixels; see TextWidth.
  // Bytes outside 32..126 draw as "?". The pen position stays; the default
  // fills each run of dots with the brush, which is then `color`.
  virtual void DrawText(int x, int y, std::string_view text, TRgb color, int scale);

  // Proportional text (see TextFace.h) of font size px pixels, UTF-8, its
  // left end at x and its baseline at y. Without the text library, and on a
  // canvas that has no pixels of its own, the dot font stands in at the
  // nearest whole dot size (non-ASCII bytes as "?"), its last dot row on y.
  virtual void DrawLabel(int x, int baseline, std::string_view text, TRgb color, double px);
  // The advance DrawLabel takes for the text.
  virtual int LabelWidth(std::string_view text, double px) const;
};

// The dot size that stands in for a font size of px pixels.
inline int DotScaleFor(double px) { return px < 15 ? 1 : static_cast<int>(px / 10 + 0.5); }

inline constexpr int kGlyphColumns = 5;
inline constexpr int kGlyphRows = 8;  // row 7 is always empty: room under the line
inline constexpr int TextAdvance(int scale) {
  return (kGlyphColumns + 1) * (scale < 1 ? 1 : scale);
}
inline constexpr int TextHeight(int scale) { return kGlyphRows * (scale < 1 ? 1 : scale); }
// The pixels from the first character's left edge to the last one's right
// edge (no gap after it); 0 for no text.
inline constexpr int TextWidth(std::size_t length, int scale) {
  return length == 0 ? 0 : static_cast<int>(length) * TextAdvance(scale) - (scale < 1 ? 1 : scale);
}

// The dot rows of a character of the text font: bit 4 is the left column.
const std::uint8_t* TextGlyph(char c);

}  // namespace ruva::analyzer::view
