// Deciding a stop condition when a capture arrives: the I2C report of a full
// buffer of the simulator's scene, then the condition on it; and adding the
// capture to a full history.

#include <benchmark/benchmark.h>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/history/CaptureHistory.h"
#include "analyzer/history/CaptureWatch.h"
#include "analyzer/history/StopCondition.h"
#include "analyzer/srd/DecoderLines.h"
#include "sim/Scenes.h"

namespace {

namespace history = ruva::analyzer::history;
using ruva::analyzer::TAnalyzerState;

TAnalyzerState Capture() {
  const auto scene = ruva::sim::MakeI2cScene();
  TAnalyzerState s;
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i) s.Samples[i] = scene.At(10'000 * i + 500);
  s.Cursor1 = 0;
  s.Cursor2 = ruva::analyzer::kSampleCount - 1;
  s.SampleTime = 10;
  return s;
}

// Arg: 0 report regex, 1 change, 2 glitch, 3 dead line.
void BM_DecideCondition(benchmark::State& st) {
  const TAnalyzerState s = Capture();
  const history::EStopKind kinds[] = {history::EStopKind::ReportMatch, history::EStopKind::Change,
                                      history::EStopKind::Glitch, history::EStopKind::DeadLine};
  const auto rule =
      history::TStopRule::Make({kinds[st.range(0)], "NACK|Address write: 51", 1, 2}).Value();
  const auto before = ruva::analyzer::decoders::I2cReportLines(s);
  for (auto _ : st) {
    const auto report =
        ruva::analyzer::decoders::I2cReportLines(s);  // the report is part of the decision
    const history::TCaptureFacts now{&s.Samples, &report}, prev{&s.Samples, &before};
    benchmark::DoNotOptimize(rule.Met(now, &prev));
  }
}
BENCHMARK(BM_DecideCondition)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// What the window does with every capture of AUTO-REPT: the condition decided
// (here the I2C and LCD reports read, and not met), then the entry made (its
// summary from the I2C report) and added to a full history.
void BM_KeepCaptureWithCondition(benchmark::State& st) {
  TAnalyzerState s = Capture();
  history::TCaptureWatch watch(
      history::TStopRule::Make({history::EStopKind::ReportMatch, "never", 0, 2}).Value(),
      {history::EReportKind::I2c, history::EReportKind::Lcd});
  history::TCaptureHistory h;
  for (std::size_t i = 0; i < h.Capacity(); ++i) h.Add({});
  for (auto _ : st) {
    benchmark::DoNotOptimize(watch.Next(CaptureOf(s)).Ok());
    h.Add(history::EntryOfState(s, history::ECaptureSource::AutoRepeat, 0, "XXXXXXXX", 3, 1));
  }
}
BENCHMARK(BM_KeepCaptureWithCondition)->Unit(benchmark::kMicrosecond);

// The same with a condition on the i2c protocol decoder's lines of every
// capture (the decode in the decode worker, the lines by the one rule).
void BM_KeepCaptureWithDecoderCondition(benchmark::State& st) {
  TAnalyzerState s = Capture();
  const ruva::analyzer::srd::TStack stack{{"i2c", {}, {{"scl", 0}, {"sda", 1}}}};
  history::TCaptureWatch watch(
      history::TStopRule::Make({history::EStopKind::ReportMatch, "^i2c-1: never$", 0, 2}).Value(),
      {},
      [&stack](const ruva::analyzer::TCapture& c,
               ruva::analyzer::TSampleRange range) -> ruva::TResult<std::vector<std::string>> {
        return ruva::analyzer::srd::DecodeLineTexts(c, range, {&stack, 1});
      });
  history::TCaptureHistory h;
  for (std::size_t i = 0; i < h.Capacity(); ++i) h.Add({});
  if (!watch.Next(CaptureOf(s)))
    st.SkipWithError("the decode failed");  // the worker started before timing
  for (auto _ : st) {
    benchmark::DoNotOptimize(watch.Next(CaptureOf(s)).Ok());
    h.Add(history::EntryOfState(s, history::ECaptureSource::AutoRepeat, 0, "XXXXXXXX", 3, 1,
                                watch.LastExtra()));
  }
}
BENCHMARK(BM_KeepCaptureWithDecoderCondition)->Unit(benchmark::kMicrosecond);

void BM_AddToFullHistory(benchmark::State& st) {
  history::TCaptureHistory h;
  history::TCaptureEntry e;
  e.samples = Capture().Samples;
  for (std::size_t i = 0; i < h.Capacity(); ++i) h.Add(e);
  for (auto _ : st) benchmark::DoNotOptimize(h.Add(e).number);
}
BENCHMARK(BM_AddToFullHistory)->Unit(benchmark::kMicrosecond);

}  // namespace
