// A full redraw runs on every zoom, scroll and drag step: the whole buffer
// (four samples per column, edges piled into columns) and a 16-sample view
// (wide samples, 2-pixel traces, hatched markers), busy data on all eight
// channels, event ticks on.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "analyzer/view/Diagram.h"
#include "analyzer/view/RasterCanvas.h"

namespace {

namespace view = ruva::analyzer::view;

class TBenchHost : public view::IViewHost {
 public:
  view::TRasterCanvas chart{512, 197};
  view::TRasterCanvas overview{457, 9};
  view::ICanvas& Chart() override { return chart; }
  view::ICanvas& Overview() override { return overview; }
  bool ReportPaneVisible() const override { return false; }
  void HideReportPaneNow() override {}
  bool ShowTriggerEvents() const override { return true; }
  void SetReadout(view::EReadout, const std::string& text) override {
    benchmark::DoNotOptimize(text.data());
  }
  void ChartChanged() override {}
};

void BM_ViewRedraw(benchmark::State& st) {
  const int first = static_cast<int>(st.range(0));
  const int last = static_cast<int>(st.range(1));
  ruva::analyzer::TAnalyzerState s;
  std::mt19937 random(21);
  for (auto& sample : s.Samples) sample = static_cast<std::uint8_t>(random());
  s.ViewFirst = static_cast<std::int16_t>(first);
  s.ViewLast = static_cast<std::int16_t>(last);
  s.Cursor1 = static_cast<std::int16_t>(first + (last - first) / 3);
  s.Cursor2 = static_cast<std::int16_t>(first + (last - first) / 2);
  s.PreTriggerOffset = static_cast<std::int16_t>(first);
  s.TriggerMask = 0xF0;  // "XXXX...." matches about every 16th sample
  s.TriggerValue = 0xF5;
  s.SampleTime = 10;
  s.TimeUnit = "us";
  TBenchHost host;
  for (auto _ : st) {
    view::RedrawView(s, host, s.ViewFirst, s.ViewLast);
    benchmark::DoNotOptimize(host.chart.Bits());
  }
}
BENCHMARK(BM_ViewRedraw)->Args({0, 2047})->Args({1016, 1031})->Unit(benchmark::kMicrosecond);

}  // namespace
