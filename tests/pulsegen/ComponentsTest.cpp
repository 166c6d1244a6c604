// The display and entry components, and the line drawing.
#include <QApplication>
#include <QTest>
#include <limits>

#include "platform/EnhancedEdit.h"
#include "platform/LedDisplay.h"
#include "pulsegen/PulseFormFixture.h"
#include "pulsegen/window/Look.h"

namespace ruva::platform {
namespace {

TEST(LedDisplay, CellsOfAValue) {
  struct TCase {
    double value;
    int decimals;
    const char* cells;
  } cases[] = {
      {500, 3, "  500.000"},
      {0.5, 3, "    0.500"},
      {100, 0, "     100"},
      {285.7142857, 3, "  285.714"},
      {-2.5, 3, "   -2.500"},
      {-0.0001, 3, "    0.000"},
      {16384.5, 3, "16384.500"},
      {8191875, 3, "8191875.0"},
      {99999999, 3, "99999999"},
      {100000000, 3, "--------"},
      {65535, 0, "   65535"},
      {-1234567, 3, "-1234567"},
      {std::numeric_limits<double>::infinity(), 3, "--------"},
      {-std::numeric_limits<double>::infinity(), 0, "--------"},
      {std::numeric_limits<double>::quiet_NaN(), 3, "--------"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LedCellsText(LedCells(c.value, c.decimals, 8)), c.cells) << c.value;
}

TEST(LedDisplay, PaintsLitSegmentsOnTheGreenFace) {
  TLEDDisplay d;
  d.resize(225, 36);
  d.SetColors(QColor(0, 128, 0), QColor(0, 255, 0));
  d.SetValue(8);
  d.SetFractionDigits(0);
  const QImage all8 = d.grab().toImage();
  d.SetValue(1);
  const QImage one = d.grab().toImage();
  // Counts exact matches with the lit colour only, so blended edge pixels do not add to the total.
  auto lime = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == QColor(0, 255, 0);
    return n;
  };
  // A pixel next to the corner lies outside the digits and must show the face colour, the first
  // argument of SetColors.
  EXPECT_EQ(QColor(all8.pixel(1, 1)), QColor(0, 128, 0));
  EXPECT_GT(lime(all8), 2 * lime(one)) << "seven lit segments against two";
  // The ratio above would also hold if the 1 painted nothing at all, so this floor proves that its
  // segments are there.
  EXPECT_GT(lime(one), 20);
}

// The window owns the edit as its parent and deletes it. Each test starts with the field focused
// and empty, which matters for the Esc tests because the text to restore is taken on entry.
class EnhancedEdit : public ::testing::Test {
 protected:
  QWidget window;
  TEnhancedEdit* edit = new TEnhancedEdit(&window);
  std::vector<std::pair<QChar, QString>> keys;  // each key with the text before it acts
  int windowKeys = 0;

  EnhancedEdit() {
    // The text is read inside the signal handler, so each pair records whether the key was
    // reported before or after the field changed.
    QObject::connect(edit, &TEnhancedEdit::keyPressed,
                     [this](QChar k) { keys.emplace_back(k, edit->text()); });
    window.show();
    // A widget has the focus only while its window is the active one, so activation comes before
    // setFocus.
    QApplication::setActiveWindow(&window);
    edit->setFocus();
  }
};

TEST_F(EnhancedEdit, SeesEachKeyBeforeTheFieldActsAndSwallowsEnter) {
  int changes = 0;
  QObject::connect(edit, &TEnhancedEdit::changed, [&] { ++changes; });
  QTest::keyClicks(edit, "1a");
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Backspace);
  // Four keys were sent: 1, a, Enter (character 13) and Backspace (character 8). Backspace is
  // reported with "1a" still in place, which shows that the report precedes the deletion.
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], std::make_pair(QChar('1'), QString()));
  EXPECT_EQ(keys[1], std::make_pair(QChar('a'), QString("1")));
  EXPECT_EQ(keys[2], std::make_pair(QChar(13), QString("1a")));
  EXPECT_EQ(keys[3], std::make_pair(QChar(8), QString("1a")));
  EXPECT_EQ(edit->text(), "1");
  EXPECT_EQ(changes, 3) << "Enter changes nothing";
  EXPECT_TRUE(edit->hasFocus());
  edit->setText("5");
  EXPECT_EQ(changes, 4) << "a text set from code is a change too";
}

TEST_F(EnhancedEdit, CapitalsAndTheEscRestore) {
  edit->SetCharCaseUpper(true);
  QTest::keyClicks(edit, "e3");
  EXPECT_EQ(edit->text(), "E3");
  // QString's own upper-casing turns the sharp s into two letters, which would shift the caret.
  // The field must leave it as one character, while the a with dots gets its single capital. The
  // keys are sent as text events because keyClicks works with plain characters.
  for (const char* typed : {"\u00df", "\u00e4", "1"})  // one capital per letter, in its place
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString::fromUtf8(typed), {});
  EXPECT_EQ(edit->text(), QString::fromUtf8("E3\u00df\u00c41"));
  edit->setText("E3");
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->text(), "E3") << "no restore unless asked for";

  edit->SetEscRestores(true);
  edit->setText("100");
  // The field has had the focus since the fixture was built, so it must lose and regain it for
  // "100" to become the text that Esc brings back.
  edit->clearFocus();
  edit->setFocus();  // entry: the text to restore is taken here
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClicks(edit, "7x");
  EXPECT_EQ(edit->text(), "1007X");
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->text(), "100");

  // Switching to another window and back, or a popup, is no new entry.
  QTest::keyClicks(edit, "7");
  // The 7 is typed first so that a wrong second entry would show: it would take the text with the
  // 7 in it, and Esc would no longer give "100".
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(edit->hasFocus());
  QFocusEvent popupShown(QEvent::FocusOut, Qt::PopupFocusReason);
  QFocusEvent popupGone(QEvent::FocusIn, Qt::PopupFocusReason);
  QApplication::sendEvent(edit, &popupShown);
  QApplication::sendEvent(edit, &popupGone);
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->text(), "100");

  // Back to the window by a click into another control: the next entry takes its text anew.
  QFocusEvent windowLeft(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QFocusEvent clickedIn(QEvent::FocusIn, Qt::MouseFocusReason);
  // The field is left for another window but entered by the mouse. The reason of the focus-in
  // decides, so the text set in between, "55", is what Esc restores, not the earlier "100".
  QApplication::sendEvent(edit, &windowLeft);
  edit->setText("55");
  QApplication::sendEvent(edit, &clickedIn);
  QTest::keyClicks(edit, "1");
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->text(), "55");
}

TEST_F(EnhancedEdit, AMousePressReportsAfterTheFocusMoved) {
  auto* other = new TEnhancedEdit(&window);
  // The second field is kept clear of the first, and it needs its own show() because a child added
  // to a visible window stays hidden.
  other->move(0, 40);
  other->show();
  bool focusedAtPress = false;
  // The focus is sampled within the signal; testing it after the click would not reveal the order
  // of the two.
  QObject::connect(other, &TEnhancedEdit::mouseDown, [&] { focusedAtPress = other->hasFocus(); });
  QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_TRUE(focusedAtPress);
  EXPECT_FALSE(edit->hasFocus());
}

}  // namespace
}  // namespace ruva::platform

namespace ruva::pulsegen {
namespace {

class SignalSketch : public test::PulseFormFixture {};

TEST_F(SignalSketch, TheFixedLineDrawing) {
  TForm1& f = Make(false);
  const QImage& img = f.PaintBox1->Image();
  ASSERT_EQ(img.size(), QSize(337, 13));
  auto gray = [&](int x, int y) { return QColor(img.pixel(x, y)) == kGray; };
  // Samples along the left part: two horizontal lines in rows 3 and 6, with the row between them
  // and the top row empty.
  for (int x : {0, 13, 150, 293}) {
    EXPECT_TRUE(gray(x, 3)) << x;
    EXPECT_TRUE(gray(x, 6)) << x;
    EXPECT_FALSE(gray(x, 4)) << x;
    EXPECT_FALSE(gray(x, 0)) << x;
  }
  for (int x = 294; x <= 303; ++x) EXPECT_TRUE(gray(x, 0)) << "the wide pulse at " << x;
  EXPECT_TRUE(gray(306, 0));
  EXPECT_TRUE(gray(315, 0));
  EXPECT_FALSE(gray(304, 0));
  EXPECT_FALSE(gray(320, 0));
  // Row 9 is checked at every third pixel from 294 to 315; the pixel right after the last one must
  // be clear.
  for (int x : {294, 297, 300, 303, 306, 309, 312, 315}) EXPECT_TRUE(gray(x, 9)) << x;
  EXPECT_FALSE(gray(316, 9));
  // The image is 337 pixels wide, so 336 is its last column: both lines reach the edge, and row 9
  // has ended before it.
  EXPECT_TRUE(gray(336, 3));
  EXPECT_TRUE(gray(336, 6));
  EXPECT_FALSE(gray(336, 9));
  EXPECT_EQ(f.LED1->geometry(), QRect(21, 268, 12, 13));
}

// Every panel of the window has a lowered inner bevel inside the panel's
// usual raised outer one.
TEST(GeneratorPanels, RaisedOuterAndLoweredInnerBevel) {
  test::TPulseRig rig;
  TForm1& f = rig.Make(false);
  using TBevel = ruva::platform::TPanel::TBevel;
  // The casts give all six pointers one type, which a braced list in a range-for needs.
  for (ruva::platform::TPanel* p : {f.Panel1, f.Panel2, f.Panel3, f.Panel4,
                                    static_cast<ruva::platform::TPanel*>(f.PanelTIunits),
                                    static_cast<ruva::platform::TPanel*>(f.PanelTPunits)}) {
    SCOPED_TRACE(p->objectName().toStdString());
    EXPECT_EQ(p->Bevel(), TBevel::Raised);
    EXPECT_EQ(p->InnerBevel(), TBevel::Lowered);
    EXPECT_EQ(p->BevelWidth(), 1);
  }
}

}  // namespace
}  // namespace ruva::pulsegen
