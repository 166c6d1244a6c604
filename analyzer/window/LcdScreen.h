#pragma once
// Analyze > "LCD-Screen": a window of its own that shows what a character
// display module would show after the LCD bus writes between the cursors.
//
// The window follows what the chart shows: while it is open, a new capture, a
// Load and every cursor move replay the range again (FollowLcdScreen). It
// draws the replay on the module size picked in its list, 16 x 2 to begin
// with. Each cell is 5 x 8 dots; the cursor underlines its cell, a blinking
// cursor fills it every other 400 ms; a cell's tooltip gives its code and
// DDRAM address. A display switched off at the end of the range shows the
// text of its RAM dimmed, and the window says "display off".

#include <QWidget>
#include <optional>

#include "analyzer/decoders/LcdController.h"

class QComboBox;
class QLabel;
class QTimer;

namespace ruva::analyzer {

class TForm1;

// The dot matrix of the module. Pixel layout, for a cell at (row, column) and
// a dot at (dotRow 0..7, dotColumn 0..4): see DotRect.
class TLcdScreenView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDotPx = 3;     // a dot is kDotPx x kDotPx pixels
  static constexpr int kDotPitch = 4;  // from one dot to the next
  static constexpr int kCellGap = 4;   // between the cells, beyond a dot's gap
  static constexpr int kMargin = 10;   // around the glass
  static constexpr int kCellPitchX = 5 * kDotPitch + kCellGap;
  static constexpr int kCellPitchY = 8 * kDotPitch + kCellGap;

  static const QColor kGlass;
  static const QColor kDotOn;
  static const QColor kDotOff;
  static const QColor kDotDim;  // a lit dot while the display is off

  explicit TLcdScreenView(QWidget* parent = nullptr);

  void SetScreen(const decoders::TLcdController& controller, decoders::TLcdGeometry geometry);
  const decoders::TLcdScreen& Screen() const { return m_screen; }

  static QRect DotRect(int row, int column, int dotRow, int dotColumn);
  static QSize SizeFor(decoders::TLcdGeometry g);
  // The cell under a point of the widget, as (row, column); nullopt between cells.
  std::optional<std::pair<int, int>> CellAt(QPoint p) const;
  // "Code 0x41 (65) 'A', DDRAM 0x00" and the like.
  QString CellToolTip(int row, int column) const;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  decoders::TLcdController m_controller;
  decoders::TLcdScreen m_screen;
  QTimer* m_blink = nullptr;
  bool m_blinkPhase = false;  // the blinking cursor fills its cell
};

class TLcdScreenWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TLcdScreenWindow(QWidget* parent = nullptr);

  // Takes a new replay and draws it on the chosen module size.
  void ShowReplay(const decoders::TLcdReplay& replay);
  void SetGeometry(decoders::TLcdGeometry g);  // as if picked in the list
  decoders::TLcdGeometry Geometry() const;

  QComboBox* GeometryList = nullptr;  // "8 x 1" .. "40 x 2"
  TLcdScreenView* Screen = nullptr;
  QLabel* DisplayOff = nullptr;  // "display off", shown while it is
  QLabel* Status = nullptr;      // the range, the strobes, the mode, mid-stream note

 private:
  void Redraw();

  decoders::TLcdReplay m_replay;
};

// The status text under the screen, one line per fact.
QString LcdStatusText(const decoders::TLcdReplay& replay);

// The window of the form, made on first use (a child window, so it closes
// with the form).
TLcdScreenWindow& LcdScreenWindowOf(TForm1& form);

// While the window is open, replays the range between the form's cursors
// again; the chart calls it whenever its picture changes.
void FollowLcdScreen(TForm1& form);

}  // namespace ruva::analyzer
