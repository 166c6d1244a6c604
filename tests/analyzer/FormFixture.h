#pragma once
// A real analyzer window on the offscreen platform, with a fake serial port,
// recorded message boxes, a fresh work folder and fast ticks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "analyzer/Unit21.h"
#include "support/FakeSerialPort.h"
#include "support/RecordedBoxes.h"
#include "support/TempDir.h"

namespace ruva::test {

// The idle phase after a capture or a reset: LED dim green, START enabled, no
// capture armed and no wait left running.
inline void ExpectIdle(ruva::analyzer::TForm1& f) {
  EXPECT_EQ(f.State.Acquiring, 0);
  EXPECT_EQ(f.LED1->Color(), ruva::platform::TLedColor::lcGreen);
  EXPECT_FALSE(f.LED1->Lit());
  EXPECT_TRUE(f.ButtonStart->isEnabled());
  EXPECT_EQ(f.Ticks().ActiveWaits(), 0);
}

class FormFixture : public ::testing::Test {
 protected:
  TTempDir dir;
  TFakeSerialPort port;
  TRecordedBoxes boxes;
  double hostVersion = 10.0;
  std::unique_ptr<ruva::analyzer::TForm1> form;

  FormFixture() { port.devices = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"}; }

  // Builds the window; with startup, runs the first activation as well.
  ruva::analyzer::TForm1& Make(bool startup = true) {
    ruva::analyzer::TForm1Deps deps;
    deps.port = &port;
    deps.boxes = &boxes;
    deps.hostVersion = [this] { return hostVersion; };
    deps.workDir = dir.Path();
    deps.tickIntervalMs = 1;
    form = std::make_unique<ruva::analyzer::TForm1>(deps);
    form->show();
    if (startup) form->FormActivate();
    return *form;
  }

 public:
  // The user picks a list position (a click or the arrow keys).
  static void Choose(QComboBox* list, int position) {
    list->setCurrentIndex(position);
    emit list->activated(position);
  }
  static void Click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
  }
};

}  // namespace ruva::test
