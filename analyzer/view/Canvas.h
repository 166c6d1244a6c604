#pragma once
// ICanvas: the drawing surface the diagram is drawn on, with the primitives of
// the old toolkit's surface and nothing more. Coordinates are pixels, origin at
// the top left, x to the right, y downwards; anything outside the surface is
// clipped away without error.

#include <cstdint>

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
};

}  // namespace ruva::analyzer::view
