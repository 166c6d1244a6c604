/*
 * Builds an SVG picture as text: each drawing call that leaves something visible appends one
 * element to m_body, and Document wraps the result in a header and a closing tag. Pen, brush and
 * position are plain state that later calls read, so they must be set before the line or fill that
 * uses them. Elements stay in call order, which makes later ones cover earlier ones. Fills are
 * clipped here, while lines and text are written with the coordinates given.
 */
#include "analyzer/view/SvgCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analyzer/view/TextFace.h"

namespace ruva::analyzer::view {

namespace {

std::string Colour(TRgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

}  // namespace

namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // Leads 0x80 to 0xC1 cannot start a sequence and give 0. Leads above 0xF4 come out as 3 here and
  // are rejected by the next test.
  const std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (n == 0 || lead > 0xF4 || i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

std::string XmlEscaped(std::string_view text, bool utf8) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (utf8 && static_cast<unsigned char>(c) >= 0x80) {
      const std::size_t n = Utf8Length(text, i);
      out += n ? std::string(text.substr(i, n)) : std::string("?");
      if (n) i += n - 1;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // The dot font draws bytes outside printable ASCII as "?"; so does the SVG.
        out += static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126 ? '?' : c;
    }
  }
  return out;
}

TSvgCanvas::TSvgCanvas(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)) {}

// The closing tag goes only into the returned string, so drawing may continue afterwards and
// Document may be called again. The viewBox equals the size, so one SVG unit is one canvas pixel.
std::string TSvgCanvas::Document() const {
  const std::string w = std::to_string(m_width);
  const std::string h = std::to_string(m_height);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
         "\" shape-rendering=\"crispEdges\">\n" + m_body + "</svg>\n";
}

void TSvgCanvas::SetPen(TRgb color, int width, EPenStyle style, EPenMode) {
  m_pen = color;
  m_penWidth = std::max(width, 1);
  m_penStyle = style;
}

void TSvgCanvas::SetBrush(TRgb color) { m_brush = color; }

void TSvgCanvas::FillRect(int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, m_width);
  bottom = std::min(bottom, m_height);
  // right and bottom are exclusive. A rectangle that is empty, inverted or wholly outside writes
  // no element.
  if (left >= right || top >= bottom) return;
  m_body += "<rect x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(top) + "\" width=\"" +
            std::to_string(right - left) + "\" height=\"" + std::to_string(bottom - top) +
            "\" fill=\"" + Colour(m_brush) + "\"/>\n";
}

void TSvgCanvas::MoveTo(int x, int y) {
  m_x = x;
  m_y = y;
}

void TSvgCanvas::LineTo(int x, int y) {
  const int x0 = m_x;
  const int y0 = m_y;
  // The position moves before the early return and whatever is drawn, so connected lines can be
  // chained without MoveTo.
  m_x = x;
  m_y = y;
  if (x == x0 && y == y0) return;
  // Pixel centres; the end point is left out as on the raster canvas by
  // stopping half a pixel short along a horizontal or vertical line.
  auto coord = [](double v) {
    char text[24];
    std::snprintf(text, sizeof text, "%g", v);
    return std::string(text);
  };
  double ex = x + 0.5;
  double ey = y + 0.5;
  double sx = x0 + 0.5;
  double sy = y0 + 0.5;
  // Both directions must cover the start pixel and omit the end pixel. From x 2 to 6 the stroke
  // spans 2..6, pixels 2 to 5; from 6 to 2 it spans 3..7, pixels 6 down to 3. Sloped lines keep
  // the centre-to-centre ends set above.
  if (y == y0) {
    sx = x > x0 ? x0 : x + 1;
    ex = x > x0 ? x : x0 + 1;
  } else if (x == x0) {
    sy = y > y0 ? y0 : y + 1;
    ey = y > y0 ? y : y0 + 1;
  }
  // A width-2 line has its second pixel above or to the left.
  const double shift = m_penWidth == 2 ? -0.5 : 0.0;
  // SVG centres a stroke on its line. At y 5 a width-2 horizontal line moves from 5.5 to 5, so it
  // covers rows 4 and 5. An exact diagonal counts as horizontal.
  if (std::abs(x - x0) >= std::abs(y - y0)) {
    sy += shift;
    ey += shift;
  } else {
    sx += shift;
    ex += shift;
  }
  m_body += "<line x1=\"" + coord(sx) + "\" y1=\"" + coord(sy) + "\" x2=\"" + coord(ex) +
            "\" y2=\"" + coord(ey) + "\" stroke=\"" + Colour(m_pen) + "\" stroke-width=\"" +
            std::to_string(m_penWidth) + "\"";
  if (m_penWidth == 1 && m_penStyle == EPenStyle::Dash) m_body += " stroke-dasharray=\"6 4\"";
  if (m_penWidth == 1 && m_penStyle == EPenStyle::Dot) m_body += " stroke-dasharray=\"1 1\"";
  m_body += "/>\n";
}

// y is the top of the text, whereas SVG places the baseline. textLength can use the raw byte count
// because each byte still shows as one character after escaping: an entity displays as one, and a
// byte outside printable ASCII becomes a single "?".
void TSvgCanvas::DrawText(int x, int y, std::string_view text, TRgb color, int scale) {
  if (text.empty()) return;
  scale = std::max(scale, 1);
  // The dot font's capitals are 7 dots high on an 8-dot cell: a 9-unit font
  // with its baseline under row 6 comes closest.
  m_body += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + 7 * scale) +
            "\" font-family=\"monospace\" font-size=\"" + std::to_string(9 * scale) +
            "\" textLength=\"" + std::to_string(TextWidth(text.size(), scale)) +
            "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + Colour(color) + "\">" +
            XmlEscaped(text) + "</text>\n";
}

void TSvgCanvas::DrawLabel(int x, int baseline, std::string_view text, TRgb color, double px) {
  if (text.empty()) return;
  char size[32];
  std::snprintf(size, sizeof size, "%.4g", px);
  m_body += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(baseline) +
            "\" font-family=\"" + kTextFamily + ", sans-serif\" font-size=\"" + size +
            "\" fill=\"" + Colour(color) + "\">" + XmlEscaped(text, true) + "</text>\n";
}

int TSvgCanvas::LabelWidth(std::string_view text, double px) const {
  if (TextFaceAvailable()) return TextFaceWidth(text, px);
  // The family's average advance, for a renderer that has it.
  int characters = 0;
  // Counts characters by skipping UTF-8 continuation bytes. "Δt" is three bytes but two
  // characters, so at 10 px the estimate is 12.4, rounded up to 13.
  for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return static_cast<int>(std::ceil(0.62 * px * characters));
}

}  // namespace ruva::analyzer::view
