// What a capture costs the machine: the CPU that an armed wait burns while the
// instrument waits for its trigger, and the time from START to the drawn
// diagram against ruva-sim, as a share of the 2049 bytes' wire time.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include "analyzer/Unit21.h"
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
  dir.Write("RUVA.PORTS", "\n" + device + "\n");
  ruva::platform::TQtSerialPort port;
  ruva::analyzer::TForm1Deps deps;
  deps.port = &port;
  deps.workDir = dir.Path();
  TForm1 f(deps);
  f.show();
  f.FormActivate();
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

}  // namespace
