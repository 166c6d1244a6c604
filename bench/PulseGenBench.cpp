// What the pulse generator's waits cost the machine and how quickly the window
// answers during them: the CPU share of the unbounded output wait and of the
// timed waits (stop byte unanswered, then the reset pulse), the delay of an
// event that arrives during a wait, and the cost of one RefreshAll.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include "pulsegen/window/Entry.h"
#include "pulsegen/window/Takt_u01.h"
#include "support/CpuTime.h"
#include "support/FakeSerialPort.h"
#include "support/TempDir.h"

namespace {

using ruva::pulsegen::TForm1;

using ruva::test::ProcessCpuSeconds;

// A generator window on a fake port; the instrument answers a stop byte with
// "D" unless it is silent.
struct TRig {
  ruva::test::TTempDir dir;
  ruva::test::TFakeSerialPort port;
  std::unique_ptr<TForm1> form;
  bool silent = false;

  TRig() {
    port.devices = {"/dev/ttyS0"};
    ruva::pulsegen::TForm1Deps deps;
    deps.port = &port;
    deps.workDir = dir.Path();
    form = std::make_unique<TForm1>(deps);
    form->show();
    form->FormActivate();
    port.onCall = [this](const std::string& call) {
      if (call == "send 0" && form->State.Running == 1 && !silent)
        QTimer::singleShot(1, form.get(), [this] { port.Inject({'D'}); });
    };
  }
};

// A continuous output whose wait lasts one second, then BREAK answered at once.
void BM_OutputWaitCpu(benchmark::State& st) {
  TRig rig;
  TForm1& f = *rig.form;
  double share = 0;
  for (auto _ : st) {
    double cpu0 = 0;
    QElapsedTimer wall;
    QTimer::singleShot(50, &f, [&] {
      cpu0 = ProcessCpuSeconds();
      wall.start();
    });
    QTimer::singleShot(1050, &f, [&] {
      share = (ProcessCpuSeconds() - cpu0) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
      f.ButtonBREAK->click();
    });
    f.ButtonSTART->click();
  }
  st.counters["cpu_share_pct"] = share * 100;
}
BENCHMARK(BM_OutputWaitCpu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// BREAK to a silent instrument: 5 ticks of waiting, then the 6-tick reset pulse,
// both timed waits with Timer1 running.
void BM_StopAndResetWaitCpu(benchmark::State& st) {
  TRig rig;
  rig.silent = true;
  TForm1& f = *rig.form;
  double share = 0;
  for (auto _ : st) {
    QTimer::singleShot(10, &f, [&] {
      const double cpu0 = ProcessCpuSeconds();
      QElapsedTimer wall;
      wall.start();
      f.ButtonBREAK->click();
      share = (ProcessCpuSeconds() - cpu0) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
    });
    f.ButtonSTART->click();
  }
  st.counters["cpu_share_pct"] = share * 100;
}
BENCHMARK(BM_StopAndResetWaitCpu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// How late a timer event due during the output wait runs: the window's
// responsiveness while it waits.
void BM_EventDelayDuringWait(benchmark::State& st) {
  TRig rig;
  TForm1& f = *rig.form;
  std::vector<double> delays;
  for (auto _ : st) {
    QElapsedTimer due;
    std::function<void(int)> probe = [&](int left) {
      due.start();
      QTimer::singleShot(0, &f, [&, left] {
        delays.push_back(static_cast<double>(due.nsecsElapsed()) / 1e3);
        if (left > 0)
          QTimer::singleShot(5, &f, [&, left] { probe(left - 1); });
        else
          f.ButtonBREAK->click();
      });
    };
    QTimer::singleShot(10, &f, [&] { probe(50); });
    f.ButtonSTART->click();
  }
  std::sort(delays.begin(), delays.end());
  st.counters["median_delay_us"] = delays[delays.size() / 2];
  st.counters["max_delay_us"] = delays.back();
}
BENCHMARK(BM_EventDelayDuringWait)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Enter, START and a press in a field all run RefreshAll first.
void BM_RefreshAll(benchmark::State& st) {
  TRig rig;
  TForm1& f = *rig.form;
  for (auto _ : st) ruva::pulsegen::RefreshAll(f);
}
BENCHMARK(BM_RefreshAll);

}  // namespace
