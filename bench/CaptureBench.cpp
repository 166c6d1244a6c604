// What a capture costs the machine: the CPU that an armed wait burns while the
// instrument waits for its trigger, and the time from START to the drawn
// diagram against ruva-sim, as a share of the 2049 bytes' wire time.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "analyzer/Unit21.h"
#include "analyzer/window/HistoryKeeper.h"
#include "analyzer/window/HistoryWindow.h"
#include "link/WireContract.h"
#include "platform/QtSerialPort.h"
#include "support/CpuTime.h"
#include "support/FakeSerialPort.h"
#include "support/NetRig.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

namespace {

using ruva::analyzer::TForm1;

using ruva::test::ProcessCpuSeconds;

// An armed capture that never triggers (the fake port never answers) for one
// second; then BREAK, whose reset ends it. Only the armed second is counted.
void BM_ArmedWaitCpu(benchmark::State& st) {
  ruva::test::TTempDir dir;
  ruva::test::TFakeSerialPort port;
  port.devices = {"/dev/ttyS1"};
  ruva::analyzer::TForm1Deps deps;
  deps.port = &port;
  deps.workDir = dir.Path();
  TForm1 f(deps);
  f.show();
  f.FormActivate();
  double share = 0;
  for (auto _ : st) {
    double cpu0 = 0, cpu1 = 0;
    QElapsedTimer wall;
    QTimer::singleShot(50, &f, [&] {
      cpu0 = ProcessCpuSeconds();
      wall.start();
    });
    QTimer::singleShot(1050, &f, [&] {
      cpu1 = ProcessCpuSeconds();
      share = (cpu1 - cpu0) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
      f.ButtonBreak->click();
    });
    f.ButtonStart->click();
  }
  st.counters["cpu_share_pct"] = share * 100;
}
BENCHMARK(BM_ArmedWaitCpu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The analyzer window in dir on its real serial backend, shown and through
// its first activation, with COM-2 mapped on device.
std::unique_ptr<TForm1> WindowOn(const std::string& device, const ruva::test::TTempDir& dir,
                                 ruva::platform::TQtSerialPort& port) {
  dir.Write("RUVA.PORTS", "\n" + device + "\n");
  ruva::analyzer::TForm1Deps deps;
  deps.port = &port;
  deps.workDir = dir.Path();
  auto f = std::make_unique<TForm1>(deps);
  f->show();
  f->FormActivate();
  return f;
}

// START to the redraw against the simulated instrument at 38400 baud: on its
// pseudo-terminal (0), through ser2net's RFC 2217 on loopback (1), and from
// ruva-sim --listen rfc2217:// (2).
void BM_StartToDiagram(benchmark::State& st) {
  const int route = static_cast<int>(st.range(0));
  ruva::test::TSimProcess sim(route == 2 ? QStringList{"--listen", "rfc2217://127.0.0.1:0"}
                                         : QStringList{});
  ruva::test::TTempDir dir;
  std::unique_ptr<ruva::test::TSer2Net> server;
  std::string device = sim.Device();
  if (route == 1) {
    server = std::make_unique<ruva::test::TSer2Net>(sim.Device(), true, dir.Path());
    device = "rfc2217://127.0.0.1:" + std::to_string(server->Port());
  }
  ruva::platform::TQtSerialPort port;
  const auto form = WindowOn(device, dir, port);
  TForm1& f = *form;
  const double wire = ruva::link::kCaptureReplyLength * 10.0 / 38400.0;
  double total = 0;
  for (auto _ : st) {
    QElapsedTimer t;
    t.start();
    f.ButtonStart->click();
    const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
    st.SetIterationTime(s);
    total += s;
    if (f.State.BufferFull != 1) st.SkipWithError("no complete reply");
  }
  st.counters["ratio_to_wire_time"] = total / static_cast<double>(st.iterations()) / wire;
}
BENCHMARK(BM_StartToDiagram)
    ->ArgName("route")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// AUTO-REPT's pace, the time from one capture in the history to the next,
// with the History window open: without a condition, with one that reads the
// I2C and LCD reports of every capture, with a glitch on CH2 of at most one
// sample, and with one on the lines of the i2c protocol decoder (3, decoded
// in the decode worker off the window's thread). The varying scene never
// meets any. Arg 1: the simulator
// paces its line at 38400 baud (1) or sends as fast as the pseudo-terminal
// takes it (0), where the condition weighs most.
void BM_AutoRepeatPace(benchmark::State& st) {
  const int condition = static_cast<int>(st.range(0));
  const bool paced = st.range(1) == 1;
  QStringList simArgs{"--scene", "varying"};
  if (!paced) simArgs << "--no-pacing";
  ruva::test::TSimProcess sim(simArgs);
  ruva::test::TTempDir dir;
  if (condition == 3) dir.Write("RUVA.DEC", "decoder i2c\n");
  ruva::platform::TQtSerialPort port;
  const auto form = WindowOn(sim.Device(), dir, port);
  TForm1& f = *form;
  f.History1->trigger();
  auto& w = *f.HistoryWindow();
  if (condition == 3) {
    w.Pattern->setText("^i2c-1: never$");
    w.ReportI2c->setChecked(false);
    w.ReportDecoders->setChecked(true);
    w.UntilKind->setCurrentIndex(ruva::analyzer::THistoryWindow::ReportMatch);
  } else if (condition == 1) {
    w.Pattern->setText("never in a report");
    w.ReportLcd->setChecked(true);
    w.UntilKind->setCurrentIndex(ruva::analyzer::THistoryWindow::ReportMatch);
  } else if (condition == 2) {
    w.Channel->setValue(2);
    w.MinSamples->setValue(2);
    w.UntilKind->setCurrentIndex(ruva::analyzer::THistoryWindow::Glitch);
  }
  const int captures = paced ? 10 : 100;
  auto& model = f.History().Model();
  QElapsedTimer t;
  std::uint64_t first = 0;
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, &f, [&] {
    const auto n = model.Entries().Newest().number;
    if (first == 0) {
      first = n;  // from the first capture on: START's own wait is not AUTO-REPT's pace
      t.start();
    }
    if (n >= first + captures) ruva::analyzer::SetAutoRepeat(f, false);
  });
  for (auto _ : st) {
    first = 0;
    ruva::analyzer::SetAutoRepeat(f, true);
    f.ButtonStart->click();
    st.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9 / captures);
  }
}
BENCHMARK(BM_AutoRepeatPace)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"condition", "paced"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
