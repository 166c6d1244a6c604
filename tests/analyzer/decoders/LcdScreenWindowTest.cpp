// Analyze > LCD-Screen on the real window: the menu entry, the screen window
// it opens, the module sizes, the tooltips and the drawn dots.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolTip>

#include "analyzer/decoders/BusWriter.h"
#include "analyzer/files/FilesFixture.h"
#include "analyzer/window/LcdScreen.h"

namespace ruva::analyzer {
namespace {

using decoders::TLcdGeometry;
using decoders::TLcdGlyph;
using Rows = std::vector<std::string>;

class LcdScreenWindow : public ruva::test::FilesFixture {
 protected:
  TForm1& f = MakeFiles();

  // Reset, 2 lines, display on with the cursor, then the text; CGRAM
  // character 1 defined as `bell` and written after the text.
  static constexpr TLcdGlyph kBell{0x04, 0x0E, 0x0E, 0x0E, 0x1F, 0x00, 0x04, 0x00};

  // With switchOff, a display-off command ends the traffic.
  int LoadBus(const std::string& text, bool withInit = true, bool switchOff = false) {
    test::TLcdWriter bus(2);
    bus.Put(0, 4);
    if (withInit) {
      for (std::uint8_t n : {3, 3, 3, 2}) bus.Nibble(false, false, n);
      for (std::uint8_t b : {0x28, 0x01, 0x06, 0x0E, 0x48}) bus.Byte(false, b);
      for (std::uint8_t row : kBell) bus.Byte(true, row);
      bus.Byte(false, 0x80);
    }
    for (char c : text) bus.Byte(true, static_cast<std::uint8_t>(c));
    if (withInit) bus.Byte(true, 1);
    if (switchOff) bus.Byte(false, 0x08);
    bus.Put(0, 4);
    const TAnalyzerState s = test::StateWith(bus.Samples(), bus.Size() - 1, 0);
    f.State.Samples = s.Samples;
    f.State.Cursor1 = s.Cursor1;
    f.State.Cursor2 = s.Cursor2;
    return bus.Size();
  }

  TLcdScreenWindow* Window() {
    return f.findChild<TLcdScreenWindow*>(QString(), Qt::FindDirectChildrenOnly);
  }

  Rows Shown() {
    const auto& screen = Window()->Screen->Screen();
    Rows rows;
    for (int r = 0; r < screen.geometry.rows; ++r) {
      std::string row;
      for (int c = 0; c < screen.geometry.columns; ++c)
        row += static_cast<char>(screen.At(r, c).code);
      rows.push_back(row);
    }
    return rows;
  }

  // The colour in the middle of a dot.
  static QColor DotColour(const QImage& image, int row, int column, int dotRow, int dotColumn) {
    return image.pixelColor(TLcdScreenView::DotRect(row, column, dotRow, dotColumn).center());
  }

  static void ExpectCellShows(const QImage& image, int row, int column, const TLcdGlyph& glyph,
                              const QColor& onColour = TLcdScreenView::kDotOn) {
    for (int dr = 0; dr < 8; ++dr)
      for (int dc = 0; dc < 5; ++dc) {
        const bool on = (glyph[static_cast<std::size_t>(dr)] >> (4 - dc)) & 1;
        EXPECT_EQ(DotColour(image, row, column, dr, dc), on ? onColour : TLcdScreenView::kDotOff)
            << "cell " << row << "," << column << " dot " << dr << "," << dc;
      }
  }
};

TEST_F(LcdScreenWindow, TheEntryFollowsTheDesignedEntriesOfAnalyzeAfterASeparator) {
  const QList<QAction*> items = f.Analyze->actions();
  const auto copy = items.indexOf(f.Copy1);
  const auto screen = items.indexOf(f.LCDScreen1);
  ASSERT_GE(copy, 0);
  EXPECT_EQ(screen, copy + 2);
  EXPECT_TRUE(items[copy + 1]->isSeparator());
  EXPECT_EQ(f.LCDScreen1->text(), "LCD-Screen");
  EXPECT_EQ(f.LCDScreen1->objectName(), "LCDScreen1");
  EXPECT_TRUE(f.LCDScreen1->isEnabled());
}

TEST_F(LcdScreenWindow, OpensFromTheMenuWithTheTextBetweenTheCursors) {
  LoadBus("Hello");
  const auto samples = f.State.Samples;
  EXPECT_EQ(Window(), nullptr);
  f.LCDScreen1->trigger();
  TLcdScreenWindow* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->windowTitle(), "LCD-Screen");
  EXPECT_EQ(Shown(), (Rows{"Hello\x01          ", std::string(16, ' ')}));
  // The range between the cursors, and apart from it where the strobes are.
  const QStringList status = w->Status->text().split('\n');
  ASSERT_GE(status.size(), 3);
  const int last = std::max(f.State.Cursor1, f.State.Cursor2);
  EXPECT_EQ(status[0], QStringLiteral("Cursors: samples 0 to %1.").arg(last));
  const auto strobes = decoders::DecodeLcd(f.State);
  EXPECT_EQ(status[1], QStringLiteral("%1 strobes: the first at sample %2, the last at %3.")
                           .arg(strobes.size())
                           .arg(strobes.front().sample)
                           .arg(strobes.back().sample));
  EXPECT_GT(strobes.front().sample, 0);
  EXPECT_LT(strobes.back().sample, last);
  EXPECT_FALSE(w->DisplayOff->isVisible());
  EXPECT_FALSE(w->Status->text().contains("mid-stream"));
  EXPECT_TRUE(
      w->Status->text().contains("4-bit, 2 lines, 5x8 dots; display on, cursor on, blink off"));
  // The analyzer's own state and report pane stay as they were.
  EXPECT_EQ(f.State.Samples, samples);
  EXPECT_FALSE(f.Memo1->isVisible());

  // Chosen again after the cursors moved: the same window, the new range.
  f.State.Cursor2 = 1;
  f.State.Cursor1 = 2;
  f.LCDScreen1->trigger();
  EXPECT_EQ(f.findChildren<TLcdScreenWindow*>().size(), 1);
  EXPECT_TRUE(w->Status->text().startsWith("Cursors: samples 1 to 2.\nNo E strobe"));
  EXPECT_EQ(Shown(), (Rows{std::string(16, ' '), std::string(16, ' ')}));
}

TEST_F(LcdScreenWindow, ARangeFromTheMiddleOfTheTrafficSaysSo) {
  LoadBus("Mid", false);
  f.LCDScreen1->trigger();
  EXPECT_EQ(Shown()[0], "Mid             ");
  EXPECT_TRUE(Window()->Status->text().contains("mid-stream: taken as 4-bit mode"));
}

// SCL on E and SDA on RS strobe a "controller" whose data lines never move:
// that is no display bus, and the window shows nothing of it.
TEST_F(LcdScreenWindow, AnI2cCaptureIsNoLcdTraffic) {
  test::TI2cWriter bus(3);
  bus.Idle(4);
  bus.Start();
  for (std::uint8_t b : {0xA0, 0x10, 0x55}) bus.Frame(b, false);
  bus.Stop();
  bus.Idle(4);
  const TAnalyzerState s = test::StateWith(bus.Samples(), 0, bus.Size() - 1);
  f.State.Samples = s.Samples;
  f.State.Cursor1 = s.Cursor1;
  f.State.Cursor2 = s.Cursor2;
  ASSERT_GT(decoders::DecodeLcd(f.State).size(), 10u) << "SCL strobes E";
  f.LCDScreen1->trigger();
  TLcdScreenWindow* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Shown(), (Rows{std::string(16, ' '), std::string(16, ' ')})) << "no stray character";
  const QString status = w->Status->text();
  EXPECT_TRUE(status.contains("no LCD traffic between the cursors")) << status.toStdString();
  EXPECT_FALSE(status.contains("mid-stream")) << status.toStdString();
  EXPECT_FALSE(status.contains("4-bit")) << "no mode that nobody set";
  EXPECT_FALSE(w->DisplayOff->isVisible());

  // Real traffic in the same window again.
  LoadBus("Hello");
  FollowLcdScreen(f);
  EXPECT_EQ(Shown()[0], "Hello\x01          ");
  EXPECT_FALSE(w->Status->text().contains("no LCD traffic"));
}

TEST_F(LcdScreenWindow, TheModuleSizeIsChosenInTheListAndKept) {
  LoadBus("0123456789abcdefghij");
  f.LCDScreen1->trigger();
  TLcdScreenWindow* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GeometryList->currentText(), "16 x 2");
  QStringList offered;
  for (int i = 0; i < w->GeometryList->count(); ++i) offered << w->GeometryList->itemText(i);
  EXPECT_EQ(offered,
            (QStringList{"8 x 1", "16 x 1", "16 x 2", "16 x 4", "20 x 2", "20 x 4", "40 x 2"}));

  ruva::test::FormFixture::Choose(w->GeometryList, w->GeometryList->findText("20 x 4"));
  EXPECT_EQ(w->Geometry(), (TLcdGeometry{20, 4}));
  EXPECT_EQ(w->Screen->size(), TLcdScreenView::SizeFor({20, 4}));
  const Rows shown = Shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], "0123456789abcdefghij");
  EXPECT_EQ(shown[2], "\x01" + std::string(19, ' '));  // row 3 continues line 1 at 0x14

  f.LCDScreen1->trigger();
  EXPECT_EQ(w->Geometry(), (TLcdGeometry{20, 4}));
  ruva::test::FormFixture::Choose(w->GeometryList, w->GeometryList->findText("8 x 1"));
  EXPECT_EQ(Shown(), Rows{"01234567"});
  EXPECT_EQ(w->Screen->size(), TLcdScreenView::SizeFor({8, 1}));
}

TEST_F(LcdScreenWindow, ACellsTooltipGivesItsCode) {
  LoadBus("Hello");
  f.LCDScreen1->trigger();
  TLcdScreenView* view = Window()->Screen;
  const QPoint inE = TLcdScreenView::DotRect(0, 1, 3, 2).center();
  QHelpEvent help(QEvent::ToolTip, inE, view->mapToGlobal(inE));
  QApplication::sendEvent(view, &help);
  EXPECT_EQ(QToolTip::text(), "Code 0x65 (101) 'e', DDRAM 0x01");
  EXPECT_EQ(view->CellToolTip(0, 5), "Code 0x01 (1), CGRAM character 1, DDRAM 0x05");
  EXPECT_EQ(view->CellToolTip(1, 0), "Code 0x20 (32) ' ', DDRAM 0x40");
  // Between two cells there is nothing to tell.
  const QPoint gap =
      TLcdScreenView::DotRect(0, 1, 3, 4).center() + QPoint(TLcdScreenView::kCellGap, 0);
  EXPECT_EQ(view->CellAt(gap), std::nullopt);
  EXPECT_EQ(view->CellAt(inE), (std::pair{0, 1}));
}

TEST_F(LcdScreenWindow, DrawsTheCharactersDotByDot) {
  LoadBus("Hi");
  f.LCDScreen1->trigger();
  const QImage image = Window()->Screen->grab().toImage();
  ExpectCellShows(image, 0, 0, *decoders::LcdRomGlyph('H'));
  ExpectCellShows(image, 0, 1, *decoders::LcdRomGlyph('i'));
  ExpectCellShows(image, 0, 2, kBell);  // the CGRAM character
  TLcdGlyph underline{};
  underline[7] = 0x1F;
  ExpectCellShows(image, 0, 3, underline);  // the cursor after it
  ExpectCellShows(image, 1, 0, TLcdGlyph{});
  EXPECT_EQ(image.pixelColor(1, 1), TLcdScreenView::kGlass);
}

TEST_F(LcdScreenWindow, FollowsCursorMovesAndLoadsWhileItIsOpen) {
  const Rows hello{"Hello\x01          ", std::string(16, ' ')};
  const Rows blank{std::string(16, ' '), std::string(16, ' ')};
  LoadBus("Hello");
  SaveAs(dir.File("hello.DAT"));
  f.LCDScreen1->trigger();
  TLcdScreenWindow* w = Window();
  ASSERT_EQ(Shown(), hello);

  // The cursor after the text (cursor 1 here) moved with the mouse to before
  // it: no menu needed.
  ASSERT_EQ(f.State.Cursor2, 0);
  const int end = f.State.Cursor1;
  f.PaintBox1MouseDown(Qt::LeftButton, 2, 50);
  ASSERT_LT(f.State.Cursor1, 20);
  EXPECT_EQ(Shown(), blank);
  EXPECT_TRUE(w->Status->text().startsWith(
      QStringLiteral("Cursors: samples 0 to %1.\n").arg(f.State.Cursor1)));
  // Load brings the file's cursors back, and the text with them.
  LoadFrom(dir.File("hello.DAT"));
  EXPECT_EQ(Shown(), hello);
  EXPECT_TRUE(w->Status->text().startsWith(QStringLiteral("Cursors: samples 0 to %1.\n").arg(end)));

  // Closed, it is left alone; opened again, it shows the range as it is then.
  w->close();
  f.PaintBox1MouseDown(Qt::LeftButton, 2, 50);
  EXPECT_EQ(Shown(), hello);
  f.LCDScreen1->trigger();
  EXPECT_EQ(Shown(), blank);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LcdScreenWindow, ADisplaySwitchedOffShowsItsTextDimmedAndSaysSo) {
  const int size = LoadBus("Hi", true, /*switchOff=*/true);
  f.LCDScreen1->trigger();
  TLcdScreenWindow* w = Window();
  EXPECT_EQ(Shown()[0], "Hi\x01             ");
  EXPECT_TRUE(w->DisplayOff->isVisible());
  EXPECT_EQ(w->DisplayOff->text(), "display off");
  EXPECT_TRUE(w->Status->text().contains("display off, cursor off"));
  const QImage image = w->Screen->grab().toImage();
  ExpectCellShows(image, 0, 0, *decoders::LcdRomGlyph('H'), TLcdScreenView::kDotDim);
  ExpectCellShows(image, 0, 2, kBell, TLcdScreenView::kDotDim);
  ExpectCellShows(image, 0, 3, TLcdGlyph{});  // a dark module shows no cursor
  EXPECT_NE(TLcdScreenView::kDotDim, TLcdScreenView::kDotOn);
  EXPECT_NE(TLcdScreenView::kDotDim, TLcdScreenView::kDotOff);

  // The range ending before the switch: lit, and no word about it.
  f.State.Cursor1 = static_cast<std::int16_t>(size - 12);
  f.RedrawView(f.State.ViewFirst, f.State.ViewLast);
  EXPECT_FALSE(w->DisplayOff->isVisible());
  ExpectCellShows(w->Screen->grab().toImage(), 0, 0, *decoders::LcdRomGlyph('H'));
}

}  // namespace
}  // namespace ruva::analyzer
