/*
 * Draws lines, filled rectangles and copied images in software into a row-major buffer of
 * 0xAARRGGBB pixels. LineTo sends plain horizontal and vertical lines to run fillers and the rest
 * to a Bresenham-style stepper, with clipping at the buffer's edges. They share the pen, whose
 * two-pixel form grows upward or to the left, and a record of one column stretch already in the
 * pen colour, which lets VerticalRun skip repeated work. Code that changes the pen or overwrites
 * pixels by other means has to drop that record.
 */
#include "analyzer/view/RasterCanvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ruva::analyzer::view {

namespace {

constexpr std::uint32_t kAlpha = 0xFF000000u;

std::uint32_t Pack(TRgb c) {
  return kAlpha | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
}

// One pixel under the pen; the pen colour carries no alpha bits, so XOR and
// mask leave the alpha at 0xFF.
inline void Apply(std::uint32_t& pixel, std::uint32_t rgb, EPenMode mode) {
  switch (mode) {
    case EPenMode::Copy:
      pixel = kAlpha | rgb;
      break;
    case EPenMode::Xor:
      pixel ^= rgb;
      break;
    case EPenMode::Mask:
      pixel &= kAlpha | rgb;
      break;
  }
}

// Dash is 6 pixels on and 4 off. GeneralLine passes k modulo 10, which suits both patterns because
// 10 is also a multiple of the dot period 2.
bool PatternOn(EPenStyle style, int k) {
  switch (style) {
    case EPenStyle::Dash:
      return k % 10 < 6;
    case EPenStyle::Dot:
      return k % 2 == 0;
    case EPenStyle::Solid:
      break;
  }
  return true;
}

}  // namespace

TRasterCanvas::TRasterCanvas(int width, int height) { Resize(width, height); }

void TRasterCanvas::Resize(int width, int height) {
  m_width = std::max(width, 0);
  m_height = std::max(height, 0);
  // Old contents are not kept: the buffer becomes opaque black and the pen position returns to the
  // origin, while pen colour and brush stay.
  m_pixels.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), kAlpha);
  m_penX = 0;
  m_penY = 0;
  ForgetKnownRun();
}

// Top equal to bottom is an empty stretch. No run of at least one row fits in it, so VerticalRun
// cannot skip by mistake.
void TRasterCanvas::ForgetKnownRun() { m_knownBottom = m_knownTop; }

std::uint32_t TRasterCanvas::Pixel(int x, int y) const {
  // Outside the buffer the result is 0, which differs from a black pixel inside it (0xFF000000).
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  return m_pixels[static_cast<std::size_t>(y) * m_width + x];
}

TRgb TRasterCanvas::At(int x, int y) const {
  const std::uint32_t p = Pixel(x, y);
  return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
          static_cast<std::uint8_t>(p)};
}

void TRasterCanvas::SetPen(TRgb color, int width, EPenStyle style, EPenMode mode) {
  // The record holds for one pen only; kept across a change of colour, width or mode, it would
  // suppress runs that must be drawn.
  ForgetKnownRun();
  m_penRgb = Pack(color) & ~kAlpha;
  m_penWidth = std::clamp(width, 1, 2);
  m_penStyle = style;
  m_penMode = mode;
}

void TRasterCanvas::SetBrush(TRgb color) { m_brush = Pack(color); }

void TRasterCanvas::FillRect(int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, m_width);
  bottom = std::min(bottom, m_height);
  if (left >= right || top >= bottom) return;
  ForgetKnownRun();
  const std::size_t stride = static_cast<std::size_t>(m_width);
  std::uint32_t* first = m_pixels.data() + static_cast<std::size_t>(top) * stride;
  if (left == 0 && right == m_width) {
    // Whole rows are one contiguous block: fill one row, then double the
    // filled part with block copies (the chart is cleared on every redraw).
    const std::size_t total = static_cast<std::size_t>(bottom - top) * stride;
    std::fill(first, first + stride, m_brush);
    for (std::size_t done = stride; done < total;) {
      // The source is the part already filled and never longer than it, so the memcpy ranges
      // cannot overlap. Eight rows take three copies, of 1, 2 and 4 rows.
      const std::size_t n = std::min(done, total - done);
      std::memcpy(first + done, first, n * sizeof(std::uint32_t));
      done += n;
    }
    return;
  }
  for (int y = top; y < bottom; ++y, first += stride)
    std::fill(first + left, first + right, m_brush);
}

void TRasterCanvas::MoveTo(int x, int y) {
  m_penX = x;
  m_penY = y;
}

void TRasterCanvas::LineTo(int x, int y) {
  const int x0 = m_penX;
  const int y0 = m_penY;
  // The pen moves even when nothing is drawn, so a chain of LineTo calls carries on correctly
  // through parts outside the buffer.
  m_penX = x;
  m_penY = y;
  if (x == x0 && y == y0) return;
  const bool patterned = m_penWidth == 1 && m_penStyle != EPenStyle::Solid;
  if (!patterned && y == y0) {
    // Left out: the end point, whichever side it lies on.
    if (x > x0)
      HorizontalRun(x0, x, y);
    else
      HorizontalRun(x + 1, x0 + 1, y);
  } else if (!patterned && x == x0) {
    // Runs are half-open with the smaller bound first, so an upward line shifts both by one: from
    // y = 10 to 5 it fills 6..10 and leaves out 5.
    if (y > y0)
      VerticalRun(x, y0, y);
    else
      VerticalRun(x, y + 1, y0 + 1);
  } else {
    // Patterned lines come here even when straight, because the run fillers know nothing of dashes
    // or dots.
    GeneralLine(x0, y0, x, y);
  }
}

void TRasterCanvas::Plot(int x, int y) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  Apply(m_pixels[static_cast<std::size_t>(y) * m_width + x], m_penRgb, m_penMode);
}

void TRasterCanvas::SpanRow(int x0, int x1, int y) {
  if (y < 0 || y >= m_height) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, m_width);
  if (x0 >= x1) return;
  std::uint32_t* p = m_pixels.data() + static_cast<std::size_t>(y) * m_width + x0;
  std::uint32_t* const end = p + (x1 - x0);
  const std::uint32_t rgb = m_penRgb;
  switch (m_penMode) {
    case EPenMode::Copy:
      std::fill(p, end, kAlpha | rgb);
      break;
    case EPenMode::Xor:
      for (; p != end; ++p) *p ^= rgb;
      break;
    case EPenMode::Mask:
      for (; p != end; ++p) *p &= kAlpha | rgb;
      break;
  }
}

void TRasterCanvas::HorizontalRun(int x0, int x1, int y) {
  SpanRow(x0, x1, y);
  if (m_penWidth == 2) SpanRow(x0, x1, y - 1);
}

void TRasterCanvas::VerticalRun(int x, int y0, int y1) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, m_height);
  if (y0 >= y1) return;
  // Only Copy may skip: a repeated XOR run has to flip its pixels again. The rows are clipped
  // before they are recorded, so the record never reaches outside the buffer's height.
  if (m_penMode == EPenMode::Copy) {
    // Where many samples share a column their edges pile up there; a copy of
    // the pen colour over pixels known to hold it changes nothing.
    if (x == m_knownX && y0 >= m_knownTop && y1 <= m_knownBottom) return;
    // Runs that overlap or touch the record join it: 10..20 and then 20..30 give 10..30, so a
    // later 12..18 is skipped. A run with a gap replaces the record, since the rows between were
    // not drawn.
    if (x == m_knownX && y0 <= m_knownBottom && y1 >= m_knownTop) {
      m_knownTop = std::min(m_knownTop, y0);
      m_knownBottom = std::max(m_knownBottom, y1);
    } else {
      m_knownX = x;
      m_knownTop = y0;
      m_knownBottom = y1;
    }
  }
  const int x0 = std::max(x - (m_penWidth - 1), 0);
  const int x1 = std::min(x + 1, m_width);
  if (x0 >= x1) return;
  // Row by row, so a width-2 run writes its two pixels side by side.
  const std::size_t stride = static_cast<std::size_t>(m_width);
  std::uint32_t* row = m_pixels.data() + static_cast<std::size_t>(y0) * stride;
  const std::uint32_t rgb = m_penRgb;
  const int count = x1 - x0;
  switch (m_penMode) {
    case EPenMode::Copy:
      for (int y = y0; y < y1; ++y, row += stride)
        for (int k = 0; k < count; ++k) row[x0 + k] = kAlpha | rgb;
      break;
    case EPenMode::Xor:
      for (int y = y0; y < y1; ++y, row += stride)
        for (int k = 0; k < count; ++k) row[x0 + k] ^= rgb;
      break;
    case EPenMode::Mask:
      for (int y = y0; y < y1; ++y, row += stride)
        for (int k = 0; k < count; ++k) row[x0 + k] &= kAlpha | rgb;
      break;
  }
}

void TRasterCanvas::GeneralLine(int x0, int y0, int x1, int y1) {
  // A line whose bounding box misses the buffer (widened by the second pixel)
  // draws nothing; this also keeps far-away coordinates from costing time.
  if (std::max(x0, x1) < 0 || std::min(x0, x1) - 1 >= m_width || std::max(y0, y1) < 0 ||
      std::min(y0, y1) - 1 >= m_height)
    return;
  // Widened before subtracting, as the difference of two far-apart int coordinates may not fit in
  // an int.
  const long long dx = std::llabs(static_cast<long long>(x1) - x0);
  const long long dy = std::llabs(static_cast<long long>(y1) - y0);
  const int sx = x1 > x0 ? 1 : -1;
  const int sy = y1 > y0 ? 1 : -1;
  const bool xMajor = dx >= dy;
  const long long steps = xMajor ? dx : dy;
  const long long minor = xMajor ? dy : dx;
  // err stays within 0..steps - 1 between steps, and falling below 0 means a move on the minor
  // axis. From (0,0) to (4,2), steps is 4, minor 2 and err starts at 2, which plots (0,0), (1,0),
  // (2,1), (3,1); the end point is left out, as in the straight runs.
  long long err = steps / 2;
  int x = x0;
  int y = y0;
  for (long long k = 0; k < steps; ++k) {
    // The second pixel lies across the major axis, so no pixel is visited twice in one line and
    // XOR does not cancel itself.
    if (m_penWidth == 2) {
      Plot(x, y);
      if (xMajor)
        Plot(x, y - 1);
      else
        Plot(x - 1, y);
    } else if (PatternOn(m_penStyle, static_cast<int>(k % 10))) {
      Plot(x, y);
    }
    err -= minor;
    if (err < 0) {
      err += steps;
      if (xMajor)
        y += sy;
      else
        x += sx;
    }
    if (xMajor)
      x += sx;
    else
      y += sy;
  }
}

void TRasterCanvas::CopyFrom(const TRasterCanvas& src, int x, int y) {
  // The copied pixels may cover the recorded stretch, so a later run in the pen colour there must
  // be drawn again.
  ForgetKnownRun();
  for (int sy = 0; sy < src.m_height; ++sy) {
    const int ty = y + sy;
    // Source rows and columns that fall outside are dropped one by one, so x and y may be negative
    // or leave the image partly beyond the edge.
    if (ty < 0 || ty >= m_height) continue;
    for (int sx = 0; sx < src.m_width; ++sx) {
      const int tx = x + sx;
      if (tx >= 0 && tx < m_width)
        m_pixels[static_cast<std::size_t>(ty) * m_width + tx] =
            src.m_pixels[static_cast<std::size_t>(sy) * src.m_width + sx];
    }
  }
}

}  // namespace ruva::analyzer::view
