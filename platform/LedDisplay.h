#pragma once
// TLEDDisplay: an eight-digit seven-segment display on a green face.
//
// Value is shown in fixed-point notation with FractionDigits decimals,
// rounded, right-aligned in the cells, without leading zeros, the decimal
// point lit in the cell where the integer part ends (no point with 0
// decimals); a minus sign takes a cell of its own. A value whose text needs
// more cells than there are drops decimals, one at a time, until it fits
// (8 191 875.000 shows as 8191875.0); one whose integer part alone does not
// fit shows a dash in every cell.
//
// Segments are bevelled polygons: a lit segment in the segment colour with a
// light upper and a dark lower edge, an unlit one faintly (Contrast 0..9: the
// higher, the fainter the unlit segments).

#include <QColor>
#include <QWidget>
#include <string>
#include <vector>

namespace ruva::platform {

struct TLedCell {
  char glyph = ' ';    // ' ', '0'..'9' or '-'
  bool point = false;  // the cell's decimal point is lit
  bool operator==(const TLedCell&) const = default;
};

// The cells for a value; numDigits cells, left to right.
std::vector<TLedCell> LedCells(double value, int fractionDigits, int numDigits);

// The cells as text, for reading: the glyphs with "." after a lit point.
std::string LedCellsText(const std::vector<TLedCell>& cells);

class TLEDDisplay : public QWidget {
  Q_OBJECT
 public:
  explicit TLEDDisplay(QWidget* parent = nullptr);

  double Value() const { return m_value; }
  void SetValue(double v);
  int FractionDigits() const { return m_fractionDigits; }
  void SetFractionDigits(int n);
  int NumDigits() const { return m_numDigits; }
  void SetNumDigits(int n);
  void SetContrast(int c);
  void SetColors(const QColor& background, const QColor& segment);

  // What the cells show now.
  std::vector<TLedCell> Cells() const { return LedCells(m_value, m_fractionDigits, m_numDigits); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double m_value = 0;
  int m_fractionDigits = 3;
  int m_numDigits = 8;
  int m_contrast = 5;
  QColor m_background{0, 128, 0};
  QColor m_segment{0, 255, 0};
};

}  // namespace ruva::platform
