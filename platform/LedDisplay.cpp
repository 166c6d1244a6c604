/*
 * Turns a number into seven-segment cells and paints them. LedCells formats the value, drops
 * decimals until it fits and gives each digit or sign a cell. The setters store their argument,
 * clamped where a range applies, and only request a repaint, so several changes can share one.
 * paintEvent then works the cells out afresh from the stored value.
 */
#include "platform/LedDisplay.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace ruva::platform {

namespace {

// The largest double has 309 integer digits; with a sign, a point, 20 decimals and the final zero
// that makes 332 characters, so 400 are enough for the decimals LedCells asks for.
std::string Fixed(double v, int decimals) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// A point shares the cell of the digit before it: "-12.5" needs four cells.
int CellsNeeded(const std::string& text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c != '.'; }));
}

// Segments a..g of each glyph, bit 0 = a (top), clockwise, g = middle.
constexpr std::uint8_t GlyphSegments(char g) {
  constexpr std::array<std::uint8_t, 10> digits{0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  if (g >= '0' && g <= '9') return digits[static_cast<std::size_t>(g - '0')];
  return g == '-' ? 0x40 : 0;
}

// A segment as a hexagon with pointed ends, between two points along its axis.
QPolygonF Segment(QPointF from, QPointF to, double thick) {
  const double h = thick / 2;
  // The exact comparison works because paintEvent passes the very same y for both ends of a
  // horizontal segment.
  const bool horizontal = from.y() == to.y();
  if (horizontal)
    return QPolygonF({{from.x(), from.y()},
                      {from.x() + h, from.y() - h},
                      {to.x() - h, to.y() - h},
                      {to.x(), to.y()},
                      {to.x() - h, to.y() + h},
                      {from.x() + h, from.y() + h}});
  return QPolygonF({{from.x(), from.y()},
                    {from.x() + h, from.y() + h},
                    {to.x() + h, to.y() - h},
                    {to.x(), to.y()},
                    {to.x() - h, to.y() - h},
                    {from.x() - h, from.y() + h}});
}

}  // namespace

std::vector<TLedCell> LedCells(double value, int fractionDigits, int numDigits) {
  std::vector<TLedCell> cells(static_cast<std::size_t>(std::max(numDigits, 0)));
  if (cells.empty()) return cells;
  std::string text;
  // A value that is not finite fits no cells.
  int decimals = std::isfinite(value) ? std::clamp(fractionDigits, 0, 20) : -1;
  // Each try formats the original value again, so rounding errors don't add up. With 8 cells,
  // 8191875 at 3 decimals needs 10, then 9, then 8 cells and stops at "8191875.0". Rounding can
  // also add a digit: 99999999.6 becomes "100000000" at 0 decimals and fits no more.
  for (; decimals >= 0; --decimals) {
    text = Fixed(value, decimals);
    if (CellsNeeded(text) <= numDigits) break;
  }
  // Reached with -1 both for a value that is not finite and for one whose integer part is too
  // wide.
  if (decimals < 0) {
    for (auto& c : cells) c.glyph = '-';
    return cells;
  }
  // For instance -0.0004 at 3 decimals.
  if (text == "-" + Fixed(0, decimals)) text.erase(0, 1);  // no "-0.000"
  int at = numDigits - 1;
  // Filled from the right. For "12.5" in 4 cells, 5 goes to cell 3, the point marks cell 2 before
  // its digit is there, then 2 goes to cell 2 and 1 to cell 1; cell 0 stays blank.
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    if (*it == '.') {
      cells[static_cast<std::size_t>(at)].point = true;
      continue;
    }
    cells[static_cast<std::size_t>(at--)].glyph = *it;
  }
  return cells;
}

std::string LedCellsText(const std::vector<TLedCell>& cells) {
  std::string s;
  for (const auto& c : cells) {
    s += c.glyph;
    if (c.point) s += '.';
  }
  return s;
}

TLEDDisplay::TLEDDisplay(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the widget before painting, so paintEvent has to fill the whole rectangle
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLEDDisplay::SetValue(double v) {
  m_value = v;
  update();
}

void TLEDDisplay::SetFractionDigits(int n) {
  m_fractionDigits = std::max(n, 0);
  update();
}

void TLEDDisplay::SetNumDigits(int n) {
  // At least 1, because paintEvent divides the width by it.
  m_numDigits = std::clamp(n, 1, 32);
  update();
}

void TLEDDisplay::SetContrast(int c) {
  m_contrast = std::clamp(c, 0, 9);
  update();
}

void TLEDDisplay::SetColors(const QColor& background, const QColor& segment) {
  m_background = background;
  m_segment = segment;
  update();
}

void TLEDDisplay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), m_background);
  p.setRenderHint(QPainter::Antialiasing);
  const auto mix = [](const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
  };
  // Contrast 0 puts unlit segments a quarter of the way to the segment colour, 5 an eighth, and 9
  // a fortieth.
  const QColor unlit = mix(m_background, m_segment, (10 - m_contrast) / 40.0);
  const QColor light = mix(m_segment, Qt::white, 0.55);
  const QColor dark = mix(m_segment, Qt::black, 0.45);

  const double cellW = static_cast<double>(width()) / m_numDigits;
  const double marginY = height() * 0.1;
  const double digitH = height() - 2 * marginY;
  const double thick = std::max(2.0, digitH / 8);
  // The tighter of the two limits wins, so a wide or a tall widget doesn't stretch the digits.
  const double digitW = std::min(cellW * 0.62, digitH * 0.55);
  const auto cells = Cells();
  for (int i = 0; i < m_numDigits; ++i) {
    const TLedCell& cell = cells[static_cast<std::size_t>(i)];
    // Only 35% of the spare width goes to the left; the rest leaves room for the decimal point.
    const double left = i * cellW + (cellW - digitW) * 0.35;
    const double right = left + digitW, top = marginY, bottom = marginY + digitH;
    const double mid = (top + bottom) / 2, gap = thick * 0.3;
    const std::array<QPolygonF, 7> segs{
        Segment({left + gap, top}, {right - gap, top}, thick),        // a
        Segment({right, top + gap}, {right, mid - gap}, thick),       // b
        Segment({right, mid + gap}, {right, bottom - gap}, thick),    // c
        Segment({left + gap, bottom}, {right - gap, bottom}, thick),  // d
        Segment({left, mid + gap}, {left, bottom - gap}, thick),      // e
        Segment({left, top + gap}, {left, mid - gap}, thick),         // f
        Segment({left + gap, mid}, {right - gap, mid}, thick)};       // g
    const std::uint8_t on = GlyphSegments(cell.glyph);
    for (std::size_t s = 0; s < segs.size(); ++s) {
      // Bit s belongs to segs[s], so the array must keep the order a to g.
      const bool lit = (on >> s) & 1;
      p.setPen(Qt::NoPen);
      p.setBrush(lit ? m_segment : unlit);
      p.drawPolygon(segs[s]);
      if (!lit) continue;
      // The bevel: light on the upper-left edges, dark on the lower-right ones.
      const QPolygonF& g = segs[s];
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(light, 1));
      p.drawPolyline(QPolygonF({g[0], g[1], g[2]}));
      p.setPen(QPen(dark, 1));
      p.drawPolyline(QPolygonF({g[3], g[4], g[5]}));
    }
    const QRectF dot(right + thick * 0.6, bottom - thick / 2, thick, thick);
    p.setPen(Qt::NoPen);
    p.setBrush(cell.point ? m_segment : unlit);
    p.drawEllipse(dot);
  }
}

}  // namespace ruva::platform
