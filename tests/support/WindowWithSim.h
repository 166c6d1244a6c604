#pragma once
// A window of either program with a real serial backend against ruva-sim on a
// pseudo-terminal: a fresh work folder whose RUVA.PORTS maps the simulator on
// the port the window starts with, recorded message boxes, and a deadline
// that closes the window, which ends every wait, so no test can hang.
//
//   class CaptureWithSim : public test::TWindowWithSim<TForm1, TForm1Deps> {
//    protected:
//     CaptureWithSim() : TWindowWithSim(/*comIndex=*/1, /*tickIntervalMs=*/100) {}
//   };
//
// A test may change deps before Start (deps.port = nullptr: the window's own
// backend).

#include <gtest/gtest.h>

#include <QStringList>
#include <QTimer>
#include <memory>
#include <string>

#include "platform/QtSerialPort.h"
#include "support/RecordedBoxes.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

namespace ruva::test {

template <class TForm, class TDeps, class TPort = ruva::platform::TQtSerialPort>
class TWindowWithSim : public ::testing::Test {
 protected:
  // comIndex: the window's port when RUVA.CFG names none (0 = COM-1).
  TWindowWithSim(int comIndex, int tickIntervalMs) : m_comIndex(comIndex) {
    deps.port = &port;
    deps.boxes = &boxes;
    deps.workDir = dir.Path();
    deps.tickIntervalMs = tickIntervalMs;
    m_deadline.setSingleShot(true);
    m_deadline.callOnTimeout([this] {
      ADD_FAILURE() << "a wait did not end";
      if (form) form->close();
    });
  }
  ~TWindowWithSim() override {
    if (form) form->close();
  }

  // A new simulator started with args, mapped on the window's port (the one
  // before goes away).
  void PublishNewSim(const QStringList& args = {}) {
    sim = std::make_unique<TSimProcess>(args);
    ASSERT_FALSE(sim->Device().empty()) << "ruva-sim published no device";
    dir.Write("RUVA.PORTS",
              std::string(static_cast<std::size_t>(m_comIndex), '\n') + sim->Device() + "\n");
  }

  // The simulator, then the window on it, shown and through its first
  // activation, with a deadline of 20 s.
  TForm& Start(const QStringList& simArgs = {}) {
    PublishNewSim(simArgs);
    form = std::make_unique<TForm>(deps);
    Deadline(20000);
    form->show();
    form->FormActivate();
    EXPECT_TRUE(form->Link().IsOpen());
    EXPECT_TRUE(boxes.shown.empty());
    return *form;
  }

  // Closes the window ms from now if the test still runs (replaces the
  // deadline before).
  void Deadline(int ms) { m_deadline.start(ms); }

  std::unique_ptr<TSimProcess> sim;
  TTempDir dir;
  TRecordedBoxes boxes;
  TPort port;
  TDeps deps;
  std::unique_ptr<TForm> form;

 private:
  int m_comIndex;
  QTimer m_deadline;
};

}  // namespace ruva::test
