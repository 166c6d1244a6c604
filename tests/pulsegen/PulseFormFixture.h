#pragma once
// A real generator window on the offscreen platform with a fake serial port
// that answers like the instrument, recorded message boxes, a fresh work
// folder and fast ticks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

#include "pulsegen/window/Takt_u01.h"
#include "support/FakeSerialPort.h"
#include "support/RecordedBoxes.h"
#include "support/TempDir.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace ruva::pulsegen::test {

using TRecordedBoxes = ruva::test::TRecordedBoxes;

using TBytes = std::vector<std::uint8_t>;

// Runs fn from the event loop after ms, that is inside whatever wait runs then.
inline void Later(int ms, std::function<void()> fn) { QTimer::singleShot(ms, std::move(fn)); }

class TPulseRig {
 public:
  ruva::test::TTempDir dir;
  ruva::test::TFakeSerialPort port;
  TRecordedBoxes boxes;
  std::unique_ptr<TForm1> form;
  // How the fake instrument answers: a burst command with "D", a stop byte with "D".
  bool answerBursts = true;
  bool answerBreaks = true;
  std::uint8_t answer = 'D';
  std::vector<TBytes> commands;  // every start command, whole
  int breaks = 0;

  TPulseRig() {
    port.devices = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"};
    port.onCall = [this](const std::string& call) { OnPortCall(call); };
  }
  ~TPulseRig() {
    if (form) form->close();
  }
  TPulseRig(const TPulseRig&) = delete;

  TForm1& Make(bool startup = true) {
    TForm1Deps deps;
    deps.port = &port;
    deps.boxes = &boxes;
    deps.workDir = dir.Path();
    deps.tickIntervalMs = 2;
    form = std::make_unique<TForm1>(deps);
    // No wait may hang a test: closing the window ends every one of them.
    m_watchdog.setSingleShot(true);
    m_watchdog.callOnTimeout([this] {
      ADD_FAILURE() << "a wait did not end";
      form->close();
    });
    m_watchdog.start(20000);
    form->show();
    if (startup) form->FormActivate();
    return *form;
  }

  // Puts the window in front with no control focused, as after a click on its
  // background.
  void Activate() {
    QApplication::setActiveWindow(form.get());
    if (QWidget* w = QApplication::focusWidget()) w->clearFocus();
  }

  // The user replaces the whole text of a field, as by pasting.
  static void Paste(ruva::platform::TEnhancedEdit* e, const QString& text) { e->setText(text); }
  static void PressEnter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
  static void Press(QWidget* w) { QTest::mousePress(w, Qt::LeftButton, {}, QPoint(4, 4)); }
  static void Click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
  }

  TBytes LastCommand() const { return commands.empty() ? TBytes{} : commands.back(); }

  // Runs fn inside the wait that follows the next whole start command.
  void WhenStarted(std::function<void()> fn) {
    auto chained = port.onCall;
    port.onCall = [this, chained, fn, done = false](const std::string& call) mutable {
      const std::size_t before = commands.size();
      chained(call);
      if (!done && commands.size() > before) {
        done = true;
        Later(0, fn);
      }
    };
  }
  // Runs fn inside the wait that follows the next stop byte.
  void WhenStopSent(std::function<void()> fn) {
    auto chained = port.onCall;
    port.onCall = [this, chained, fn, done = false](const std::string& call) mutable {
      const int before = breaks;
      chained(call);
      if (!done && breaks > before) {
        done = true;
        Later(0, fn);
      }
    };
  }
  int DtrDrops() const {
    return static_cast<int>(std::count(port.log.begin(), port.log.end(), "dtr 0"));
  }

 private:
  void OnPortCall(const std::string& call) {
    if (call == "flush") m_pending.clear();
    if (call.rfind("send ", 0) != 0) return;
    const auto byte = static_cast<std::uint8_t>(std::stoi(call.substr(5)));
    if (m_pending.size() < 7) {
      m_pending.push_back(byte);
      if (m_pending.size() == 7) {
        commands.push_back(m_pending);
        if (answerBursts && (byte & 1)) Reply();
      }
      return;
    }
    ++breaks;  // a byte after a whole command: the stop byte
    if (answerBreaks) Reply();
  }
  void Reply() {
    Later(1, [this] {
      if (port.IsOpen()) port.Inject({answer, 0x55});
    });
  }
  TBytes m_pending;
  QTimer m_watchdog;
};

class PulseFormFixture : public ::testing::Test, public TPulseRig {};

}  // namespace ruva::pulsegen::test
