// The I2C and LCD analyzers on a full buffer of the simulator's scenes:
// the decode alone and the whole report as the pane receives it. The sample
// period is the argument in microseconds: 10 is the start-up clock, 25 the
// scenes' own step (every sample a new bus step, the densest traffic).

#include <benchmark/benchmark.h>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdDecoder.h"
#include "sim/Scenes.h"

namespace {

using ruva::analyzer::TAnalyzerState;
namespace decoders = ruva::analyzer::decoders;

TAnalyzerState FullBuffer(const ruva::sim::TScene& scene, std::int64_t periodUs) {
  TAnalyzerState s;
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
    s.Samples[i] = scene.At(periodUs * 1000 * i + 500);
  s.Cursor1 = 0;
  s.Cursor2 = ruva::analyzer::kSampleCount - 1;
  s.SampleTime = static_cast<std::int32_t>(periodUs);
  return s;
}

void BM_I2cDecode(benchmark::State& st) {
  const TAnalyzerState s = FullBuffer(ruva::sim::MakeI2cScene(), st.range(0));
  std::size_t events = 0;
  for (auto _ : st) {
    auto e = decoders::DecodeI2c(s);
    events = e.size();
    benchmark::DoNotOptimize(e.data());
  }
  st.counters["events"] = static_cast<double>(events);
  st.SetItemsProcessed(st.iterations() * ruva::analyzer::kSampleCount);
}
BENCHMARK(BM_I2cDecode)->Arg(10)->Arg(25);

void BM_I2cReport(benchmark::State& st) {
  const TAnalyzerState s = FullBuffer(ruva::sim::MakeI2cScene(), st.range(0));
  std::size_t lines = 0;
  for (auto _ : st) {
    auto r = decoders::I2cReportLines(s);
    lines = r.size();
    benchmark::DoNotOptimize(r.data());
  }
  st.counters["lines"] = static_cast<double>(lines);
  st.SetItemsProcessed(st.iterations() * ruva::analyzer::kSampleCount);
}
BENCHMARK(BM_I2cReport)->Arg(10)->Arg(25);

void BM_LcdReport(benchmark::State& st) {
  const TAnalyzerState s = FullBuffer(ruva::sim::MakeLcdScene(), st.range(0));
  std::size_t lines = 0;
  for (auto _ : st) {
    auto r = decoders::LcdReportLines(s);
    lines = r.size();
    benchmark::DoNotOptimize(r.data());
  }
  st.counters["lines"] = static_cast<double>(lines);
  st.SetItemsProcessed(st.iterations() * ruva::analyzer::kSampleCount);
}
BENCHMARK(BM_LcdReport)->Arg(10)->Arg(20);

}  // namespace
