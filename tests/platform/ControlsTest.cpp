/*
 * Exercises the Qt controls through real widgets: radio buttons that run their click handler when
 * checked from code, an edit field that can turn letters into capitals and tell its own writes
 * from typing, list positions with 255 for no selection, and an indicator light. Input is
 * simulated with QTest, and results are read from handler counts, signals or the painted pixels.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "platform/Controls.h"
#include "platform/Led.h"

namespace ruva::platform {
namespace {

// The buttons are children of host, which deletes them, so host is declared before the pointers
// whose initialisers use its address. The group is destroyed before host and its buttons.
struct RadioGroupFixture : ::testing::Test {
  QWidget host;
  TRadioGroup group;
  TRadioButton* a = new TRadioButton("a", &host);
  TRadioButton* b = new TRadioButton("b", &host);
  int clicksA = 0, clicksB = 0;
  RadioGroupFixture() {
    a->setGeometry(0, 0, 40, 17);
    b->setGeometry(0, 20, 40, 17);
    group.Add(a);
    group.Add(b);
    a->SetClickHandler([this] { ++clicksA; });
    b->SetClickHandler([this] { ++clicksB; });
    host.show();
  }
  // The point lies near the left edge, inside the 40 by 17 pixels that the constructor gives each
  // button.
  static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 8)); }
};

TEST_F(RadioGroupFixture, CheckedFromCodeActsLikeAClick) {
  a->SetChecked(true);
  EXPECT_EQ(clicksA, 1);
  b->SetChecked(true);
  EXPECT_FALSE(a->isChecked()) << "the group unchecks the others first";
  EXPECT_EQ(clicksB, 1);
}

TEST_F(RadioGroupFixture, UncheckingRunsNothingAndAllMayBeUnchecked) {
  a->SetChecked(true);
  a->SetChecked(false);
  EXPECT_FALSE(a->isChecked());
  EXPECT_FALSE(b->isChecked());
  // The one click comes from checking the button; unchecking it added none.
  EXPECT_EQ(clicksA, 1);
  EXPECT_EQ(clicksB, 0);
}

TEST_F(RadioGroupFixture, ClickOnACheckedButtonDoesNothing) {
  Click(a);
  EXPECT_EQ(clicksA, 1);
  Click(a);
  EXPECT_TRUE(a->isChecked());
  // The second click finds the button already checked, so the handler must not run again.
  EXPECT_EQ(clicksA, 1);
  Click(b);
  EXPECT_TRUE(b->isChecked());
  EXPECT_FALSE(a->isChecked());
}

TEST(Edit, LettersBecomeCapitals) {
  TEdit e(nullptr);
  e.SetCharCaseUpper(true);
  e.show();
  QTest::keyClicks(&e, "hx1l");
  EXPECT_EQ(e.text(), "HX1L");
  e.SetTextQuiet("low");  // as an upper-case field of the old toolkit did
  EXPECT_EQ(e.text(), "LOW");
  e.clear();
  // The full capital of sharp s is the two letters SS, which would lengthen the text, so that
  // letter stays as typed, while a-umlaut has a single capital and changes.
  for (const char* typed : {"1", "\u00df", "\u00e4"})  // one capital per letter
    QTest::sendKeyEvent(QTest::Click, &e, Qt::Key_unknown, QString::fromUtf8(typed), {});
  EXPECT_EQ(e.text(), QString::fromUtf8("1\u00df\u00c4"));
  e.SetCharCaseUpper(false);
  e.clear();
  QTest::keyClicks(&e, "kHz");
  EXPECT_EQ(e.text(), "kHz");
}

TEST(Edit, QuietWriteIsVisibleToTheChangeHandlerAndKeepsFocus) {
  QWidget host;
  TEdit* e = new TEdit(&host);
  host.show();
  host.activateWindow();
  // Without an active window the field cannot have the focus, and the check at the end would fail
  // for the wrong reason.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  e->setFocus();
  std::vector<bool> quietSeen;
  QObject::connect(e, &QLineEdit::textChanged, [&] { quietSeen.push_back(e->WritingFromCode()); });
  e->SetTextQuiet("ABC");
  QTest::keyClicks(e, "D");
  // The quiet write still emits textChanged, once for all three letters. It differs from typing
  // just by the flag, which is set while the handler runs and cleared afterwards.
  EXPECT_EQ(quietSeen, (std::vector<bool>{true, false}));
  EXPECT_TRUE(e->hasFocus());
  EXPECT_TRUE(e->isEnabled());
}

TEST(Edit, ReportsClicks) {
  TEdit e(nullptr);
  e.show();
  QSignalSpy spy(&e, &TEdit::clicked);
  QTest::mouseClick(&e, Qt::LeftButton);
  EXPECT_EQ(spy.count(), 1);
}

TEST(ListPosition, NoSelectionReadsAs255) {
  QComboBox list;
  list.addItems({"a", "b"});
  list.setCurrentIndex(-1);
  EXPECT_EQ(ItemIndex(list), 255);
  SetItemIndex(list, 1);
  EXPECT_EQ(ItemIndex(list), 1);
  // The list has two items, so position 9 does not exist and clears the selection instead of
  // keeping item 1.
  SetItemIndex(list, 9);
  EXPECT_EQ(ItemIndex(list), 255);
}

// Perceived brightness from 0 to 255, with green weighted most and blue least.
double Luma(const QColor& c) { return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue(); }

TEST(Led, TheFourStatesAreToldApart) {
  TLED led;
  struct TState {
    TLedColor color;
    bool lit;
  };
  const TState states[] = {{TLedColor::lcGreen, false},
                           {TLedColor::lcYellow, true},
                           {TLedColor::lcRed, false},
                           {TLedColor::lcYellow, false}};
  std::vector<QColor> faces;
  for (const auto& s : states) {
    led.SetColor(s.color);
    led.SetLit(s.lit);
    faces.push_back(led.FaceColor());
    // What is painted is the face colour, at the centre of the indicator.
    const QImage shot = led.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(6, 9)), faces.back());
  }
  // Compares each pair of faces once, by their straight-line distance in RGB.
  for (std::size_t i = 0; i < faces.size(); ++i)
    for (std::size_t j = i + 1; j < faces.size(); ++j) {
      const QColor &x = faces[i], &y = faces[j];
      const double d = std::hypot(x.red() - y.red(), x.green() - y.green(), x.blue() - y.blue());
      EXPECT_GT(d, 100.0) << i << " vs " << j;
    }
  // Index 1 is lit yellow and index 3 unlit yellow, the pair that differs in brightness and not in
  // the colour set.
  EXPECT_GT(Luma(faces[1]) - Luma(faces[3]), 80.0) << "bright yellow is much brighter than dim";
}

}  // namespace
}  // namespace ruva::platform
