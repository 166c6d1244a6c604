/*
 * Checks the built form f against fixed expectations: positions, texts, menus, colours, bevels,
 * and how it answers clicks, keys and the wheel. Some tests read widget properties, while others
 * grab a widget into an image and count or compare pixels, so a wrong painting shows even when the
 * properties are right. Input goes through real Qt events or click(), and the effect is then read
 * from f.State, from the labels or from the bevels. Within a test the steps build on each other:
 * the zoom and scroll sequence, above all, starts each step from the view that the previous one
 * left.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QWheelEvent>

#include "analyzer/FormFixture.h"
#include "analyzer/window/ChartHost.h"

namespace ruva::analyzer {
namespace {

class Window : public test::FormFixture {
 protected:
  // Set while the fixture is constructed, so the form exists before a test body runs. GoogleTest
  // constructs a new fixture for each TEST_F, so Make() is called anew each time.
  TForm1& f = Make();
};

// Expected geometry in the coordinates of the widget's parent, as QWidget::geometry() gives it. A
// control inside a panel therefore has small numbers that say nothing about its place in the
// window.
struct TPlaceCase {
  const char* name;
  int x, y, w, h;
};

TEST_F(Window, ControlsSitWhereDesignedAndFitTheClientArea) {
  const TPlaceCase cases[] = {
      {"PaintBox1", 56, 8, 512, 197},
      {"Label22", 48, 208, 28, 15},
      {"PaintBox2", 84, 212, 457, 9},
      {"Panel5", 4, 4, 41, 221},
      {"Edit_Triggerword", 104, 280, 77, 21},
      {"ComboBox1", 104, 315, 77, 22},
      {"ComboBox2", 104, 348, 77, 22},
      {"RadioButton4", 188, 328, 29, 17},
      {"Panel2", 232, 264, 189, 117},
      {"Panel3", 428, 280, 149, 101},
      {"Memo1", 48, 4, 529, 220},
      {"cbScreenLock", 516, 236, 51, 17},
      {"ButtonStart", 8, 8, 69, 25},
      {"Panel1Rept", 84, 12, 53, 45},
      {"Lab_C2Pos", 107, 21, 74, 16},
      {"Label8", 4, 180, 31, 16},
  };
  for (const auto& c : cases) {
    // The lookup is by object name and searches all levels below the form. A missing name must end
    // the test here, since the next line dereferences the pointer.
    auto* w = f.findChild<QWidget*>(c.name);
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(w->geometry(), QRect(c.x, c.y, c.w, c.h)) << c.name;
  }
  QWidget* client = f.centralWidget();
  EXPECT_EQ(client->size(), QSize(kClientWidth, kClientHeight));
  // Direct children only: their geometry is in the client area's own coordinates and can be
  // compared with its rect. For a control nested in a panel the same comparison would mix two
  // coordinate systems.
  for (QWidget* w : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_TRUE(client->rect().contains(w->geometry())) << w->objectName().toStdString();
  EXPECT_EQ(f.width(), kClientWidth) << "the window is its client area and menu";
}

// Width a control needs for its caption in the style of the desktop.
int CaptionWidth(QWidget* w, const QString& text) {
  // The advance is the bare width of the text. The branches below add what the kind of widget
  // draws beside it, and a widget that matches none of them, such as a label, needs just the
  // advance.
  const int advance = w->fontMetrics().horizontalAdvance(text);
  QStyle* st = w->style();
  if (qobject_cast<QRadioButton*>(w))
    return advance + st->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
           st->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
  if (qobject_cast<QCheckBox*>(w))
    return advance + st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
           st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
  if (qobject_cast<QPushButton*>(w)) return advance + 4;
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    constexpr int kInnerMargin = 2;  // QLineEdit's own, each side
    const QMargins m = e->textMargins();
    // Frame and inner margin count once for each side. With a frame width of 1 and no text margins
    // the addition is 2 * 1 + 2 * 2 = 6 pixels.
    return advance + 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w) +
           2 * kInnerMargin + m.left() + m.right();
  }
  return advance;
}

TEST_F(Window, NoCaptionIsClipped) {
  int checked = 0;
  for (QWidget* w : f.findChildren<QWidget*>()) {
    // Stays empty for a widget that is no label, button or line edit, which the check below then
    // skips.
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    // QAbstractButton covers push buttons, radio buttons and check boxes in one cast;
    // CaptionWidth() tells them apart again.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
    // isVisibleTo() asks whether the widget would show if the form did, so the result does not
    // depend on the form being on screen. Widgets hidden on purpose, like Memo1 at the start, are
    // left out.
    if (text.isEmpty() || !w->isVisibleTo(&f)) continue;
    ++checked;
    EXPECT_LE(CaptionWidth(w, text), w->width())
        << w->objectName().toStdString() << " \"" << text.toStdString() << "\"";
    EXPECT_LE(w->fontMetrics().height(), w->height() + 2) << w->objectName().toStdString();
  }
  // Keeps the test from passing on nothing: if the lookup or the visibility check dropped the
  // widgets, the loop would find no fault in any caption.
  EXPECT_GT(checked, 40);
  // Every list entry must fit, not just the current one. 24 pixels are kept free beside the text,
  // so at the designed width of 77 an entry may take 53.
  for (QComboBox* list : {f.ComboBox1, f.ComboBox2})
    for (int i = 0; i < list->count(); ++i)
      EXPECT_LE(list->fontMetrics().horizontalAdvance(list->itemText(i)) + 24, list->width());
}

TEST_F(Window, HintsAndFixedTexts) {
  const std::pair<const char*, const char*> hints[] = {
      {"Button3", "Click to find Triggermark"},
      {"CheckBox2", "Show all Triggerevents"},
      {"ZoomIn", "Zoom-In"},
      {"ZoomOut", "Zoom-Out"},
      {"cbScreenLock", "Lock Screenposition"},
      {"Edit_Triggerword", "0=low, 1=high, X=don't care"},
      {"RadioButton1", "Ext. Trigger, rising Edge"},
      {"RadioButton2", "Ext. Trigger, falling Edge"},
      {"RadioButton3", "Ext. Clock, rising Edge"},
      {"RadioButton4", "Ext. Clock, falling Edge"},
      {"ComboBox2", "Position of Triggermark"},
      {"Lab_C1Pos", "Click to find Cursor-1"},
      {"Lab_C2Pos", "Click to find Cursor-2"},
  };
  for (auto [name, hint] : hints) {
    auto* w = f.findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(w->toolTip(), hint) << name;
  }
  EXPECT_EQ(f.Info1->toolTip(), "Comment (max. 255 chars)");
  EXPECT_EQ(f.ComboBox1->count(), 14);
  // The leading blanks and the decimal comma are part of the item texts and are compared exactly.
  EXPECT_EQ(f.ComboBox1->itemText(0), " EXT. ");
  EXPECT_EQ(f.ComboBox1->itemText(13), " 16 ms");
  EXPECT_EQ(f.ComboBox2->itemText(0), " 0,0 %");
  EXPECT_EQ(f.Edit_Triggerword->maxLength(), 8);
  EXPECT_FALSE(f.Memo1->isVisible());
  EXPECT_TRUE(f.Memo1->isReadOnly());
  // The labels run from the highest channel down: k = 0 must read "CH 7" and k = 7 "CH 0".
  for (int k = 0; k < 8; ++k) EXPECT_EQ(f.ChannelLabels[k]->text(), QString("CH %1").arg(7 - k));
}

TEST_F(Window, MenuTree) {
  QStringList tops;
  for (QAction* a : f.menuBar()->actions()) tops << a->text();
  EXPECT_EQ(tops, QStringList({"File", "Interface", "Print", "Test-Samples", "Analyze", "Help"}));
  // Turns a menu into a list of texts with "-" for a separator, so that one comparison covers
  // wording, order and grouping.
  auto items = [](QMenu* m) {
    QStringList l;
    for (QAction* a : m->actions()) l << (a->isSeparator() ? "-" : a->text());
    return l;
  };
  // The designed entries in their order, Exit last; additions in groups above it.
  EXPECT_EQ(items(f.File1),
            QStringList({"Load", "Save", "Info", "-", "Import\u2026", "-", "Export VCD\u2026",
                         "Export CSV\u2026", "Export sigrok session\u2026", "Export Picture...",
                         "-", "Exit"}));
  EXPECT_EQ(items(f.Interface1), QStringList({"COM-1", "COM-2", "COM-3", "COM-4"}));
  EXPECT_EQ(items(f.Print1), QStringList({"Setup", "Print"}));
  EXPECT_EQ(items(f.TestSamples), QStringList({"Binary-Counter", "AA-55-Pattern", "Walking-Zero"}));
  // The designed entries first; additions of our own follow them.
  EXPECT_EQ(items(f.Analyze).mid(0, 6), QStringList({"I2C-BUS-Analyzer", "LCD  (4bit-Mode)", "-",
                                                     "Dump DataBuffer", "-", "Copy to ClipBoard"}));
  EXPECT_EQ(f.Help1->menu(), nullptr) << "Help is a command of its own";
  // Every command is there and can be chosen.
  for (QAction* a : f.ComItems) EXPECT_TRUE(a->isEnabled() && a->isCheckable());
  for (QAction* a : {f.Exit1, f.BinaryCounter1, f.AA55Pattern1, f.WalkingZero1, f.Load1, f.Save1,
                     f.Info1, f.Setup1, f.Print2, f.I2C1, f.LCD1, f.Dump1, f.Copy1, f.Help1})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(Window, DisabledControlsLookDisabled) {
  // The colours below depend on one button being disabled and the other enabled, so the test stops
  // if the form starts otherwise.
  ASSERT_FALSE(f.ButtonBreak->isEnabled());
  ASSERT_TRUE(f.ButtonStart->isEnabled());
  // Picks the palette group that matches the widget's state. Asking for the active group of a
  // disabled button would return a colour that it is not drawn with.
  auto text = [](QWidget* w) {
    return w->palette().color(w->isEnabled() ? QPalette::Active : QPalette::Disabled,
                              QPalette::ButtonText);
  };
  EXPECT_EQ(text(f.ButtonStart), QColor(Qt::black));
  EXPECT_EQ(text(f.ButtonBreak), QColor(128, 128, 128));
  EXPECT_EQ(f.menuBar()->palette().color(QPalette::Disabled, QPalette::ButtonText),
            QColor(128, 128, 128))
      << "the disabled Help title";
  // The T button has a button face of its own, not its panel's shadow grey.
  EXPECT_EQ(f.Button3->palette().color(QPalette::Button), QColor(192, 192, 192));
  EXPECT_EQ(f.Button3->palette().color(QPalette::ButtonText), QColor(Qt::red));
}

// Lowered outer and raised inner bevel: shadow, then highlight at the top left;
// highlight, then shadow at the bottom right.
TEST_F(Window, PanelBevelsHaveBothLinesInTheDesignColours) {
  const QRgb shadow = qRgb(128, 128, 128), white = qRgb(255, 255, 255);
  for (ruva::platform::TPanel* p : {f.Panel4, f.Panel5, f.Panel7}) {
    SCOPED_TRACE(p->objectName().toStdString());
    const QImage img = p->grab().toImage();
    // Last column and row, as pixel indices start at 0. The outer line lies on index 0 and on r or
    // b, the inner line one pixel further in.
    const int r = img.width() - 1, b = img.height() - 1;
    EXPECT_EQ(img.pixel(0, 0), shadow);
    EXPECT_EQ(img.pixel(1, 1), white);
    EXPECT_EQ(img.pixel(r, b), white);
    EXPECT_EQ(img.pixel(r - 1, b - 1), shadow);
    // The middle of the top edge is probed as well, since correct corner pixels alone would not
    // prove that the lines run along the side.
    EXPECT_EQ(img.pixel(r / 2, 0), shadow);
    EXPECT_EQ(img.pixel(r / 2, 1), white);
  }
}

// Outer and inner bevel of each panel; a bevel the design leaves out of its
// description keeps the old toolkit's default (outer raised, inner none).
TEST_F(Window, PanelBevelsAsDesigned) {
  using B = ruva::platform::TPanel::TBevel;
  const struct {
    ruva::platform::TPanel* panel;
    B outer, inner;
  } cases[] = {{f.Panel5, B::Lowered, B::Raised}, {f.Panel4, B::Lowered, B::Raised},
               {f.Panel1, B::Raised, B::Lowered}, {f.Panel6, B::Lowered, B::None},
               {f.Panel3, B::Lowered, B::None},   {f.Panel7, B::Lowered, B::Raised},
               {f.Panel1Rept, B::Raised, B::None}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.panel->objectName().toStdString());
    EXPECT_EQ(c.panel->Bevel(), c.outer);
    EXPECT_EQ(c.panel->InnerBevel(), c.inner);
  }
}

TEST_F(Window, AutoRepeatToggleFromPanelAndBothLabels) {
  // The element type is spelled out because a panel pointer and label pointers have no common type
  // that a braced list could deduce.
  for (QWidget* w : std::initializer_list<QWidget*>{f.Panel1Rept, f.Label18, f.Label19}) {
    SCOPED_TRACE(w->objectName().toStdString());
    Click(w);
    EXPECT_EQ(f.State.AutoRepeat, 1);
    EXPECT_EQ(f.Panel1Rept->Bevel(), ruva::platform::TPanel::TBevel::Lowered);
    EXPECT_EQ(f.Panel1Rept->BevelWidth(), 2);
    EXPECT_EQ(f.Label18->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The second click restores the off state, so each widget in the list starts from the same
    // condition. Label18 is checked for the on colour and Label19 for the off colour.
    Click(w);
    EXPECT_EQ(f.State.AutoRepeat, 0);
    EXPECT_EQ(f.Panel1Rept->Bevel(), ruva::platform::TPanel::TBevel::Raised);
    EXPECT_EQ(f.Panel1Rept->BevelWidth(), 1);
    EXPECT_EQ(f.Label19->palette().color(QPalette::WindowText), QColor(Qt::black));
  }
}

// The view commands from the real widgets: buttons, keys, the mouse and the wheel.
TEST_F(Window, ViewCommandsFromTheWidgets) {
  // Sends a wheel event straight to PaintBox1 and returns once it is handled, so the view can be
  // read on the next line. Qt counts 120 units of angle delta as one notch; x is the pointer
  // position that a zoom is centred on.
  auto wheel = [&](QPoint delta, Qt::KeyboardModifiers mods, int x) {
    QWheelEvent e(QPointF(x, 50), f.PaintBox1->mapToGlobal(QPointF(x, 50)), {}, delta, Qt::NoButton,
                  mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.PaintBox1, &e);
  };
  auto view = [&] { return std::pair<int, int>(f.State.ViewFirst, f.State.ViewLast); };
  f.ZoomIn->click();
  // Half of the 2048 samples, taken from the middle: 512 stay hidden on either side and 512 + 1024
  // - 1 = 1535.
  EXPECT_EQ(view(), std::pair(512, 1535));
  EXPECT_EQ(f.Label22->text(), "512");
  f.ZoomOut->click();
  wheel({0, 120}, {}, 0);  // a notch away from the user, at the left edge
  EXPECT_EQ(view(), std::pair(0, 1023));
  wheel({0, 60}, {}, 0);  // half a notch: nothing yet
  EXPECT_EQ(view(), std::pair(0, 1023));
  // The two halves add up, 60 + 60 = 120, and complete the notch. The sample at the left edge
  // stays put, so 1024 samples become 0 to 511.
  wheel({0, 60}, {}, 0);
  EXPECT_EQ(view(), std::pair(0, 511));
  wheel({0, -120}, Qt::ShiftModifier, 0);  // towards the user with Shift: right
  // Scrolling moves by a quarter of the view, 512 / 4 = 128 samples, and keeps its width.
  EXPECT_EQ(view(), std::pair(128, 639));
  wheel({120, 0}, {}, 0);  // tilted left
  EXPECT_EQ(view(), std::pair(0, 511));
  wheel({0, -120}, {}, 0);
  EXPECT_EQ(view(), std::pair(0, 1023));
  f.activateWindow();
  f.Edit_Triggerword->setFocus();
  QTest::keyClick(f.Edit_Triggerword, Qt::Key_End);  // the view takes it, not the field
  // End keeps the width of 1024 and moves the view to the last sample, 2047.
  EXPECT_EQ(view(), std::pair(1024, 2047));
  QTest::mouseClick(f.PaintBox1, Qt::LeftButton, {}, QPoint(256, 100));
  // PaintBox1 is 512 pixels wide and shows 1024 samples, so one pixel is 2 samples: 1024 + 256 * 2
  // = 1536.
  EXPECT_EQ(f.State.Cursor1, 1536);
  QTest::mouseClick(f.PaintBox1, Qt::RightButton, {}, QPoint(0, 100));
  EXPECT_EQ(f.State.Cursor2, 1024);
  // Cursor 2 minus cursor 1 is 1024 - 1536 = -512 samples, at 10 us each. The sign shows that
  // cursor 2 lies before cursor 1.
  EXPECT_EQ(f.Label21->text(), "-5120us");
  f.Memo1->show();
  f.Button1->click();  // only hides the pane
  EXPECT_FALSE(f.Memo1->isVisible());
  EXPECT_EQ(view(), std::pair(1024, 2047));
  // With the pane already hidden the same button acts on the view: it goes to the start and keeps
  // its 1024 samples.
  f.Button1->click();
  EXPECT_EQ(view(), std::pair(0, 1023));
}

// A repaint shows the picture as it is, XOR marks included, and leaves the
// report pane over it alone.
TEST_F(Window, ARepaintShowsTheBufferAndLeavesTheReportPane) {
  f.State.Samples.fill(0xFF);
  f.RedrawView(0, 2047);
  f.Memo1->show();
  f.PaintBox1->repaint();
  QApplication::processEvents();
  EXPECT_TRUE(f.Memo1->isVisible());
  // RGB32 makes every pixel opaque, so the comparison below is about colour and not about the
  // alpha value of the grabbed image.
  const QImage shown = f.PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const auto& pixels = f.ChartHost().ChartPixels();
  // Both images are indexed with the same x and y below, so unequal sizes must stop the test
  // first.
  ASSERT_EQ(shown.size(), QSize(pixels.Width(), pixels.Height()));
  int differing = 0;
  for (int y = 0; y < pixels.Height(); ++y)
    for (int x = 0; x < pixels.Width(); ++x) differing += shown.pixel(x, y) != pixels.Pixel(x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(shown.pixel(0, 100), qRgb(0, 255, 255)) << "cursor 1 at sample 0";
  // 2048 samples on 512 pixels are 4 per pixel, so sample 256 falls on column 256 / 4 = 64.
  EXPECT_EQ(shown.pixel(64, 100), qRgb(255, 0, 0)) << "the trigger mark at 256";
}

TEST_F(Window, KeyPreviewSeesKeysBeforeTheFocusedControl) {
  QSignalSpy spy(&f, &TForm1::keyPreviewed);
  f.activateWindow();
  for (QWidget* target :
       std::initializer_list<QWidget*>{f.ComboBox1, f.Edit_Triggerword, f.ButtonStart}) {
    target->setFocus();
    // Emptied after the focus change and before the key, so the count below belongs to this target
    // alone.
    spy.clear();
    QTest::keyClick(target, Qt::Key_Right);
    // Must hold before at(0) is read, as an empty spy has no first entry.
    ASSERT_EQ(spy.count(), 1) << target->objectName().toStdString()
                              << ": seen once, not per parent";
    EXPECT_EQ(spy.at(0).at(0).toInt(), int(Qt::Key_Right));
  }
  // The key still reaches the control after the window has seen it.
  f.Edit_Triggerword->clear();
  f.Edit_Triggerword->setFocus();
  QTest::keyClicks(f.Edit_Triggerword, "10");
  EXPECT_EQ(f.Edit_Triggerword->text(), "10");
}

TEST_F(Window, TheInterfaceMenuMarksTheChosenPortOnly) {
  QMenu* m = f.Interface1;
  // The menu is not popped up here, so it is given its preferred size before it is grabbed and its
  // rows are measured.
  m->resize(m->sizeHint());
  const QImage image = m->grab().toImage();
  const QRect text0 = m->actionGeometry(f.ComItems[0]);
  // Taken near the right end of the first row, beyond the short caption, to have the plain face
  // colour as the reference.
  const QRgb background = image.pixel(text0.right() - 2, text0.center().y());
  // Pixels other than the menu's face in a part of an item's row.
  auto inked = [&](const QRect& row, int from, int to) {
    int n = 0;
    // Leaves out two pixel rows at the top and two at the bottom of the item. For a row of 20
    // pixels from y = 0, bottom() is 19 and the rows 2 to 17 are scanned.
    for (int y = row.top() + 2; y < row.bottom() - 1; ++y)
      for (int x = row.left() + from; x < row.left() + to; ++x)
        n += image.pixel(x, y) != background;
    return n;
  };
  const int textStart = m->fontMetrics().horizontalAdvance("COM-1");  // well past the marks
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    const QRect row = m->actionGeometry(f.ComItems[n]);
    // ComPort() counts from 0, like the index into ComItems. Columns 2 to 21 of a row hold the
    // mark, and the caption is looked for from column 22 on.
    const bool chosen = n == f.Link().ComPort();
    EXPECT_EQ(f.ComItems[n]->isChecked(), chosen);
    if (chosen)
      EXPECT_GT(inked(row, 2, 22), 4) << "a mark beside the chosen port";
    else
      EXPECT_EQ(inked(row, 2, 22), 0) << "no box beside the others";
    EXPECT_GT(inked(row, 22, 22 + textStart), 10) << "the caption";
  }
}

TEST_F(Window, EachCursorsReadoutsLineUpOnTheirCommonEdge) {
  // The sample 0xF0 under cursor 1 and 0x01 under cursor 2: each read-out
  // ends (cursor 1) or begins (cursor 2) with the same glyph.
  f.Lab_C1Bin->setText("11110000");
  f.Lab_C1Dec->setText("240");
  f.Lab_C1Hex->setText("F0");
  f.Lab_C2Bin->setText("00000001");
  f.Lab_C2Dec->setText("001");
  f.Lab_C2Hex->setText("01");
  const QImage image = f.Panel2->grab().toImage();
  // Leftmost and rightmost pixel of a label's text (anything but the panel's
  // grey) in its row of the panel.
  const QRgb panel = image.pixel(1, f.Lab_C1Dec->y() + 1);
  // Searches 8 pixels beyond the label on both sides, so text that runs over its edge is measured
  // too. A label without ink returns {image width, -1}, which the range checks below reject.
  auto inkSpan = [&](QLabel* l) {
    int left = image.width(), right = -1;
    for (int y = l->y(); y < l->y() + l->height(); ++y)
      for (int x = l->x() - 8; x < l->x() + l->width() + 8; ++x)
        if (image.pixel(x, y) != panel) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return std::pair{left, right};
  };
  // Cursor 1: one right edge, as designed at 73.
  const int right1 = inkSpan(f.Lab_C1Bin).second;
  EXPECT_EQ(inkSpan(f.Lab_C1Dec).second, right1);
  EXPECT_EQ(inkSpan(f.Lab_C1Hex).second, right1);
  EXPECT_LE(right1, 73);
  EXPECT_GE(right1, 70);
  // Cursor 2: one left edge, as designed at 117; "0" starts every read-out.
  const int left2 = inkSpan(f.Lab_C2Bin).first;
  EXPECT_EQ(inkSpan(f.Lab_C2Dec).first, left2);
  EXPECT_EQ(inkSpan(f.Lab_C2Hex).first, left2);
  EXPECT_GE(left2, 117);
  EXPECT_LE(left2, 120);
}

}  // namespace
}  // namespace ruva::analyzer
