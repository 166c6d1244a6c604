#pragma once
// TRasterCanvas: an ICanvas over a pixel buffer of its own, the picture that the
// chart widget shows. Pixels are 0xFFRRGGBB, row-major, no padding between rows,
// so a widget can wrap Bits() as a 32-bit RGB image without copying. XOR and
// mask pens act on the RGB bits only; alpha stays 0xFF.
//
// Lines: Bresenham from the pen position, any direction; the end point is left
// out. Along the line, pixel k of the run is on or off by the pen style, counted
// from the start of each LineTo:
//   Solid  every pixel
//   Dash   6 on, 4 off
//   Dot    1 on, 1 off
// Width 2 (always solid) adds one pixel beside every line pixel: the one above
// (y - 1) for a line that is at least as wide as it is high (horizontal runs),
// the one to the left (x - 1) for a steeper line (vertical runs). Each line
// pixel gets exactly one neighbour and no pixel is hit twice by one line, so an
// XOR line of width 2 drawn twice also restores the picture.
//
// Everything outside the buffer is clipped; nothing is an error.

#include <cstdint>
#include <vector>

#include "analyzer/view/Canvas.h"

namespace ruva::analyzer::view {

class TRasterCanvas : public ICanvas {
 public:
  // A black buffer (every pixel 0xFF000000). Negative sizes count as 0.
  TRasterCanvas(int width, int height);

  // New size, all black; the pen position goes to (0, 0), pen and brush stay.
  void Resize(int width, int height);

  // 0xFFRRGGBB; 0 for a point outside the buffer.
  std::uint32_t Pixel(int x, int y) const;
  // The colour at (x, y); black outside the buffer.
  TRgb At(int x, int y) const;
  // Width() * Height() pixels, row 0 first; valid until the next Resize.
  const std::uint32_t* Bits() const { return m_pixels.data(); }

  // The pixels of src with its top left at (x, y), clipped.
  void CopyFrom(const TRasterCanvas& src, int x, int y);

  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  void SetPen(TRgb color, int width, EPenStyle style, EPenMode mode) override;
  void SetBrush(TRgb color) override;
  void FillRect(int left, int top, int right, int bottom) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  // Writes the dots straight into the buffer (copy), brush unchanged.
  void DrawText(int x, int y, std::string_view text, TRgb color, int scale) override;
  // Anti-aliased, through the text library, when it can be loaded.
  void DrawLabel(int x, int baseline, std::string_view text, TRgb color, double px) override;

 private:
  void Plot(int x, int y);
  void HorizontalRun(int x0, int x1, int y);  // x0 <= x < x1, solid
  void VerticalRun(int x, int y0, int y1);    // y0 <= y < y1, solid
  void SpanRow(int x0, int x1, int y);        // clipped, x0 <= x < x1
  void GeneralLine(int x0, int y0, int x1, int y1);
  void ForgetKnownRun();

  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint32_t> m_pixels;
  std::uint32_t m_penRgb = 0;
  int m_penWidth = 1;
  EPenStyle m_penStyle = EPenStyle::Solid;
  EPenMode m_penMode = EPenMode::Copy;
  std::uint32_t m_brush = 0xFF000000u;
  int m_penX = 0;
  int m_penY = 0;
  // Rows m_knownTop <= y < m_knownBottom of the last solid vertical copy run,
  // at column m_knownX (and its width-2 neighbour), hold the pen colour. Only a
  // new pen, a fill or a resize can change that: copy lines write the pen colour.
  int m_knownX = 0;
  int m_knownTop = 0;
  int m_knownBottom = 0;
};

}  // namespace ruva::analyzer::view
