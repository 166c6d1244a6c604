/*
 * Draws the LCD module as the traffic between the cursors leaves it, and puts the replay's
 * findings into words. A replay made from the form's state is handed to the window by ShowReplay;
 * Redraw passes its controller and the chosen module size on to the dot matrix view, and rewrites
 * the status text. The view keeps the controller as well as the screen derived from it, as
 * painting needs the controller for the glyphs. The form's menu handler creates the window at
 * first use, while FollowLcdScreen refreshes it only when it exists and is visible.
 */
#include "analyzer/window/LcdScreen.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "analyzer/Unit21.h"

namespace ruva::analyzer {

namespace {

using decoders::TLcdController;
using decoders::TLcdGeometry;

// Time of one blink phase, so a full cycle of character and block lasts 800 ms.
constexpr int kBlinkMs = 400;
const char* const kWindowName = "LcdScreenWindow";

// Only the digits go through toUpper, which keeps the x of the prefix small: 74 with two digits
// gives 0x4A.
QString Hex(int v, int digits) {
  return QStringLiteral("0x") + QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
}

QString GeometryText(TLcdGeometry g) {
  return QStringLiteral("%1 x %2").arg(g.columns).arg(g.rows);
}

QString ModeText(const TLcdController& c) {
  return QStringLiteral("%1-bit, %2, %3 dots; display %4, cursor %5, blink %6")
      .arg(c.FourBit() ? 4 : 8)
      .arg(c.TwoLines() ? QStringLiteral("2 lines") : QStringLiteral("1 line"))
      .arg(c.Font5x10() ? QStringLiteral("5x10") : QStringLiteral("5x8"))
      .arg(c.DisplayOn() ? "on" : "off", c.CursorOn() ? "on" : "off", c.BlinkOn() ? "on" : "off");
}

}  // namespace

// ---- The dot matrix --------------------------------------------------------

const QColor TLcdScreenView::kGlass(156, 196, 64);
const QColor TLcdScreenView::kDotOn(24, 40, 16);
const QColor TLcdScreenView::kDotOff(142, 182, 58);
const QColor TLcdScreenView::kDotDim(78, 108, 36);

// The timer must exist before SetScreen, which starts or stops it. That first call also gives the
// widget its fixed size, before there is a replay.
TLcdScreenView::TLcdScreenView(QWidget* parent) : QWidget(parent) {
  setObjectName("Screen");
  m_blink = new QTimer(this);
  m_blink->setInterval(kBlinkMs);
  connect(m_blink, &QTimer::timeout, this, [this] {
    m_blinkPhase = !m_blinkPhase;
    update();
  });
  SetScreen(m_controller, decoders::kLcdDefaultGeometry);
}

// The blink starts over in the phase that shows the character, and the block follows one interval
// later. The timer runs only while there is something to blink, so a still screen is not repainted
// for nothing.
void TLcdScreenView::SetScreen(const TLcdController& controller, TLcdGeometry geometry) {
  m_controller = controller;
  m_screen = decoders::LcdScreenOf(controller, geometry);
  setFixedSize(SizeFor(geometry));
  m_blinkPhase = false;
  if (m_screen.displayOn && m_screen.blinkOn)
    m_blink->start();
  else
    m_blink->stop();
  update();
}

QRect TLcdScreenView::DotRect(int row, int column, int dotRow, int dotColumn) {
  return {kMargin + column * kCellPitchX + dotColumn * kDotPitch,
          kMargin + row * kCellPitchY + dotRow * kDotPitch, kDotPx, kDotPx};
}

// The last cell of a row or column has no gap after it, nor its last dot, so both are taken off
// again; the margin is then equal on all sides.
QSize TLcdScreenView::SizeFor(TLcdGeometry g) {
  return {2 * kMargin + g.columns * kCellPitchX - kCellGap - (kDotPitch - kDotPx),
          2 * kMargin + g.rows * kCellPitchY - kCellGap - (kDotPitch - kDotPx)};
}

// The inverse of DotRect, to the nearest cell: nothing for the margins, the gaps between cells and
// anything past the last row or column.
std::optional<std::pair<int, int>> TLcdScreenView::CellAt(QPoint p) const {
  const TLcdGeometry g = m_screen.geometry;
  const int x = p.x() - kMargin;
  const int y = p.y() - kMargin;
  // Has to come before the divisions, which round towards zero: -1 / kCellPitchX is 0 and would
  // count the left margin as column 0.
  if (x < 0 || y < 0) return std::nullopt;
  const int column = x / kCellPitchX;
  const int row = y / kCellPitchY;
  if (column >= g.columns || row >= g.rows) return std::nullopt;
  // A cell covers 5 by 8 dot pitches; the rest of its pitch is the gap to the next one.
  if (x % kCellPitchX >= 5 * kDotPitch || y % kCellPitchY >= 8 * kDotPitch) return std::nullopt;
  return std::pair{row, column};
}

QString TLcdScreenView::CellToolTip(int row, int column) const {
  const decoders::TLcdCell& cell = m_screen.At(row, column);
  if (!cell.driven) return QStringLiteral("Not driven: the controller runs 1 line");
  QString text = QStringLiteral("Code %1 (%2)").arg(Hex(cell.code, 2)).arg(cell.code);
  // There are eight CGRAM characters and codes 8 to 15 repeat them: code 10 gives 10 & 7,
  // character 2.
  if (cell.code < 16)
    text += QStringLiteral(", CGRAM character %1").arg(cell.code & 7);
  else if (cell.code >= 32 && cell.code <= 125 && cell.code != 92)
    text += QStringLiteral(" '%1'").arg(QChar(cell.code));
  else if (!decoders::LcdRomGlyph(cell.code))
    text += QStringLiteral(", not in the character set");
  return text + QStringLiteral(", DDRAM %1").arg(Hex(cell.address, 2));
}

// Over a gap or the margin a tip left from the last cell is taken down. The event counts as
// handled either way.
bool TLcdScreenView::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    if (const auto cell = CellAt(help->pos()))
      QToolTip::showText(help->globalPos(), CellToolTip(cell->first, cell->second), this);
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(e);
}

void TLcdScreenView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kGlass);
  const TLcdGeometry g = m_screen.geometry;
  for (int row = 0; row < g.rows; ++row) {
    for (int column = 0; column < g.columns; ++column) {
      const decoders::TLcdCell& cell = m_screen.At(row, column);
      decoders::TLcdGlyph glyph{};
      bool unknown = false;
      if (cell.driven) {
        if (const auto known = decoders::LcdGlyph(m_controller, cell.code))
          glyph = *known;
        else
          unknown = true;  // a code outside the set drawn here: a chequer
      }
      // Switched off, the module is dark; the RAM's text is drawn dimmed so
      // that the user sees what it holds, without the cursor.
      if (cell.driven && m_screen.displayOn) {
        // The cursor takes the bottom dot row, replacing what the character has there; 0x1F sets
        // all five dots. In the blink phase the whole cell is filled instead.
        if (cell.cursor && m_screen.cursorOn) glyph[7] = 0x1F;
        if (cell.cursor && m_screen.blinkOn && m_blinkPhase) glyph.fill(0x1F);
      }
      const QColor& onColour = m_screen.displayOn ? kDotOn : kDotDim;
      for (int dotRow = 0; dotRow < 8; ++dotRow)
        for (int dotColumn = 0; dotColumn < 5; ++dotColumn) {
          // Bit 4 is the leftmost dot: a row of 0x11, binary 10001, lights dot columns 0 and 4.
          bool on = (glyph[static_cast<std::size_t>(dotRow)] >> (4 - dotColumn)) & 1;
          // The chequer covers the upper seven dot rows and leaves the eighth to the glyph, so the
          // cursor line still shows under an unknown character.
          if (unknown && dotRow < 7) on = (dotRow + dotColumn) % 2 == 0;
          p.fillRect(DotRect(row, column, dotRow, dotColumn), on ? onColour : kDotOff);
        }
    }
  }
}

// ---- The window --------------------------------------------------------------

TLcdScreenWindow::TLcdScreenWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(kWindowName);
  setWindowTitle(QStringLiteral("LCD-Screen"));
  GeometryList = new QComboBox(this);
  GeometryList->setObjectName("GeometryList");
  // Filled in the order of kLcdGeometries, because Geometry uses the position in the list as an
  // index into that table.
  for (const TLcdGeometry& g : decoders::kLcdGeometries) GeometryList->addItem(GeometryText(g));
  Screen = new TLcdScreenView(this);
  DisplayOff = new QLabel(QStringLiteral("display off"), this);
  DisplayOff->setObjectName("DisplayOff");
  {
    QFont bold = DisplayOff->font();
    bold.setBold(true);
    DisplayOff->setFont(bold);
  }
  DisplayOff->setToolTip(
      QStringLiteral("The display is switched off at the end of the range: the module is dark.\n"
                     "The text in its RAM, drawn dimmed, shows when it is switched on."));
  DisplayOff->hide();
  Status = new QLabel(this);
  Status->setObjectName("Status");
  Status->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Module:"), this));
  top->addWidget(GeometryList);
  top->addStretch();
  top->addWidget(DisplayOff);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // the window follows the module size
  layout->addLayout(top);
  layout->addWidget(Screen);
  layout->addWidget(Status);

  // Comes before the connection below, so that choosing the default draws once and not twice.
  SetGeometry(decoders::kLcdDefaultGeometry);
  connect(GeometryList, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
}

void TLcdScreenWindow::ShowReplay(const decoders::TLcdReplay& replay) {
  m_replay = replay;
  Redraw();
}

// A size that is not in the list leaves the choice as it is. Redraw is called in any case, since
// setCurrentIndex sends no signal when the position does not change.
void TLcdScreenWindow::SetGeometry(TLcdGeometry g) {
  const int index = GeometryList->findText(GeometryText(g));
  if (index >= 0) GeometryList->setCurrentIndex(index);
  Redraw();
}

TLcdGeometry TLcdScreenWindow::Geometry() const {
  const int index = GeometryList->currentIndex();
  if (index < 0 || index >= static_cast<int>(std::size(decoders::kLcdGeometries)))
    return decoders::kLcdDefaultGeometry;
  return decoders::kLcdGeometries[index];
}

// Without traffic the controller has seen no command worth reporting, so "display off" stays
// hidden then, whatever the controller says.
void TLcdScreenWindow::Redraw() {
  Screen->SetScreen(m_replay.controller, Geometry());
  // setVisible(false) on a window that is not shown yet would still count.
  DisplayOff->setHidden(!m_replay.traffic || m_replay.controller.DisplayOn());
  Status->setText(LcdStatusText(m_replay));
}

// Builds the text from the top down and stops at the first finding that makes the rest
// meaningless: without strobes or without traffic, no mode is given. A negative rangeFirst leaves
// out the line about the cursors.
QString LcdStatusText(const decoders::TLcdReplay& replay) {
  QStringList lines;
  if (replay.rangeFirst >= 0 && replay.rangeFirst == replay.rangeLast)
    lines << QStringLiteral("Cursors: both at sample %1, an empty range.").arg(replay.rangeFirst);
  else if (replay.rangeFirst >= 0)
    lines << QStringLiteral("Cursors: samples %1 to %2.")
                 .arg(replay.rangeFirst)
                 .arg(replay.rangeLast);
  if (replay.strobes == 0) {
    lines << QStringLiteral("No E strobe, so no LCD traffic between the cursors.");
    return lines.join('\n');
  }
  if (!replay.traffic) {
    // A clock of another bus on E (an I2C capture's SCL): replaying it would
    // show stray characters and a mode nobody set.
    lines << QStringLiteral(
                 "%1 strobes on E, but D4..D7 never change: no LCD traffic between "
                 "the cursors.")
                 .arg(replay.strobes);
    return lines.join('\n');
  }
  if (replay.strobes == 1)
    lines << QStringLiteral("1 strobe, at sample %1.").arg(replay.firstSample);
  else
    lines << QStringLiteral("%1 strobes: the first at sample %2, the last at %3.")
                 .arg(replay.strobes)
                 .arg(replay.firstSample)
                 .arg(replay.lastSample);
  if (replay.midStream)
    lines << QStringLiteral(
        "The range starts in mid-stream: taken as 4-bit mode, 2 lines, display on,\n"
        "its first strobe as a high nibble; earlier text is not known.");
  lines << ModeText(replay.controller);
  return lines.join('\n');
}

// The form owns the window as its child, and the object name is how it is found again. As the
// lookup comes before the creation, repeated calls give the same window and its module size is
// kept.
TLcdScreenWindow& LcdScreenWindowOf(TForm1& form) {
  auto* window = form.findChild<TLcdScreenWindow*>(kWindowName, Qt::FindDirectChildrenOnly);
  if (!window) window = new TLcdScreenWindow(&form);
  return *window;
}

// Does not create the window, and spares the replay while it is hidden; LCDScreen1Click replays
// afresh before showing it, so nothing outdated appears.
void FollowLcdScreen(TForm1& form) {
  auto* window = form.findChild<TLcdScreenWindow*>(kWindowName, Qt::FindDirectChildrenOnly);
  if (window && window->isVisible()) window->ShowReplay(decoders::ReplayLcd(form.State));
}

void TForm1::LCDScreen1Click() {
  TLcdScreenWindow& window = LcdScreenWindowOf(*this);
  window.ShowReplay(decoders::ReplayLcd(State));
  window.show();
  // The window may be open already but behind others, where show alone changes nothing.
  window.raise();
  window.activateWindow();
}

}  // namespace ruva::analyzer
