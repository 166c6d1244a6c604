// A decode of 2048 samples through the decoder library, after the first
// (which starts the worker and its interpreter and loads the decoder): uart
// on a line full of bytes, and i2c on the simulator's I2C scene; the same in
// this process without the worker; the start of a fresh worker; and the
// resident size of the program and of its worker after 1,000 and 10,000
// decodes (the worker is replaced every kDecodesPerWorker decodes), beside
// the library's own growth in one process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/srd/DecodeWorker.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/srd/SigrokDecode.h"
#include "analyzer/srd/SrdLibrary.h"
#include "sim/Scenes.h"

namespace {

namespace srd = ruva::analyzer::srd;
using ruva::analyzer::kSampleCount;
using ruva::analyzer::TAnalyzerState;

double ResidentMb(const std::string& statm = "/proc/self/statm") {
  std::ifstream in(statm);
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * 4096 / 1e6;
}

// 9600 baud 8N1 at 10 us a sample, byte after byte on CH0.
TAnalyzerState UartBuffer() {
  TAnalyzerState s;
  ruva::analyzer::ApplyClockRow(s, 3);
  std::size_t i = 0;
  double t = 0;
  for (int byte = 0; i < s.Samples.size(); ++byte) {
    const int bits[] = {0,
                        byte & 1,
                        byte >> 1 & 1,
                        byte >> 2 & 1,
                        byte >> 3 & 1,
                        byte >> 4 & 1,
                        byte >> 5 & 1,
                        byte >> 6 & 1,
                        byte >> 7 & 1,
                        1};
    for (int b : bits) {
      t += 100000.0 / 9600;
      for (; i < s.Samples.size() && i < static_cast<std::size_t>(t); ++i)
        s.Samples[i] = static_cast<std::uint8_t>(0xFE | b);
    }
  }
  return s;
}

TAnalyzerState I2cBuffer() {
  TAnalyzerState s;
  ruva::analyzer::ApplyClockRow(s, 3);
  const ruva::sim::TScene scene = ruva::sim::MakeI2cScene();
  for (int i = 0; i < kSampleCount; ++i) s.Samples[i] = scene.At(10000LL * i + 500);
  return s;
}

void Run(benchmark::State& st, const TAnalyzerState& s, const srd::TStack& stack) {
  const ruva::analyzer::TCapture capture = CaptureOf(s);
  const srd::TDecodeInput input = srd::CaptureInput(capture, ruva::analyzer::kWholeBuffer);
  const srd::TDecodeResult first = srd::Decode({&stack, 1}, input);
  if (!first.Ok()) {
    st.SkipWithError(first.error.c_str());
    return;
  }
  const double before = ResidentMb();
  std::size_t annotations = 0;
  for (auto _ : st) {
    const srd::TDecodeResult r = srd::Decode({&stack, 1}, input);
    annotations = r.annotations.size();
    benchmark::DoNotOptimize(r.annotations.data());
  }
  st.counters["annotations"] = static_cast<double>(annotations);
  st.counters["rss_growth_kb_per_decode"] =
      (ResidentMb() - before) * 1000 / static_cast<double>(st.iterations());
  st.SetItemsProcessed(st.iterations() * kSampleCount);
}

void BM_SrdUart(benchmark::State& st) {
  Run(st, UartBuffer(), {{"uart", {{"baudrate", std::int64_t{9600}}}, {{"rx", 0}}}});
}
BENCHMARK(BM_SrdUart)->Unit(benchmark::kMillisecond);

void BM_SrdI2c(benchmark::State& st) {
  Run(st, I2cBuffer(), {{"i2c", {}, {{"scl", 0}, {"sda", 1}}}});
}
BENCHMARK(BM_SrdI2c)->Unit(benchmark::kMillisecond);

void BM_SrdI2cEeprom(benchmark::State& st) {
  Run(st, I2cBuffer(), {{"i2c", {}, {{"scl", 0}, {"sda", 1}}}, {"eeprom24xx", {}, {}}});
}
BENCHMARK(BM_SrdI2cEeprom)->Unit(benchmark::kMillisecond);

const srd::TStack kUart = {{"uart", {{"baudrate", std::int64_t{9600}}}, {{"rx", 0}}}};

srd::TStreamInput Once(const std::vector<std::uint8_t>& samples) {
  srd::TStreamInput in;
  in.sampleRate = 100000;
  bool given = false;
  in.next = [&samples, given]() mutable -> ruva::TResult<std::span<const std::uint8_t>> {
    if (given) return std::span<const std::uint8_t>{};
    given = true;
    return std::span<const std::uint8_t>(samples);
  };
  return in;
}

// The library in this process, without the worker between.
void BM_SrdUartInProcess(benchmark::State& st) {
  const TAnalyzerState s = UartBuffer();
  const std::vector<std::uint8_t> samples(s.Samples.begin(), s.Samples.end());
  std::size_t annotations = 0;
  srd::TDecodeSinks sinks;
  sinks.annotation = [&](const srd::TAnnotation&) { ++annotations; };
  srd::library::DecodeStream({&kUart, 1}, Once(samples), sinks);
  for (auto _ : st) {
    annotations = 0;
    const srd::TStreamResult r = srd::library::DecodeStream({&kUart, 1}, Once(samples), sinks);
    if (!r.Ok()) st.SkipWithError(r.error.c_str());
  }
  st.counters["annotations"] = static_cast<double>(annotations);
}
BENCHMARK(BM_SrdUartInProcess)->Unit(benchmark::kMillisecond);

// A fresh worker: its start, the interpreter, loading uart, one decode.
void BM_SrdWorkerStart(benchmark::State& st) {
  const ruva::analyzer::TCapture capture = CaptureOf(UartBuffer());
  const srd::TDecodeInput input = srd::CaptureInput(capture, ruva::analyzer::kWholeBuffer);
  for (auto _ : st) {
    srd::worker::Retire();
    const srd::TDecodeResult r = srd::Decode({&kUart, 1}, input);
    if (!r.Ok()) st.SkipWithError(r.error.c_str());
  }
}
BENCHMARK(BM_SrdWorkerStart)->Unit(benchmark::kMillisecond)->Iterations(20);

// Resident memory after st.range(0) decodes of uart rx-only: the program's,
// its worker's (the one running then), and, in one process, the library's.
void BM_SrdResidentAfterDecodes(benchmark::State& st) {
  const TAnalyzerState s = UartBuffer();
  const ruva::analyzer::TCapture capture = CaptureOf(s);
  const srd::TDecodeInput input = srd::CaptureInput(capture, ruva::analyzer::kWholeBuffer);
  const std::vector<std::uint8_t> samples(s.Samples.begin(), s.Samples.end());
  const auto decodes = static_cast<int>(st.range(0));
  for (auto _ : st) {
    srd::worker::Retire();
    double worker = 0;
    for (int i = 1; i <= decodes; ++i) {
      srd::Decode({&kUart, 1}, input);
      if (const auto pid = srd::worker::RunningPid(); pid && i % 100 == 99)
        worker = std::max(worker, ResidentMb("/proc/" + std::to_string(*pid) + "/statm"));
    }
    st.counters["program_mb"] = ResidentMb();
    st.counters["worker_peak_mb"] = worker;
  }
}
BENCHMARK(BM_SrdResidentAfterDecodes)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_SrdLibraryResidentAfterDecodes(benchmark::State& st) {
  const TAnalyzerState s = UartBuffer();
  const std::vector<std::uint8_t> samples(s.Samples.begin(), s.Samples.end());
  const auto decodes = static_cast<int>(st.range(0));
  for (auto _ : st) {
    const double before = ResidentMb();
    for (int i = 0; i < decodes; ++i) srd::library::DecodeStream({&kUart, 1}, Once(samples), {});
    st.counters["in_process_mb"] = ResidentMb();
    st.counters["growth_kb_per_decode"] = (ResidentMb() - before) * 1000 / decodes;
  }
}
BENCHMARK(BM_SrdLibraryResidentAfterDecodes)
    ->Arg(1000)
    ->Arg(4000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// What the window does on OK: the decode, sorted and formatted for the pane.
void BM_SrdWindowReport(benchmark::State& st) {
  TAnalyzerState s = I2cBuffer();
  s.Cursor2 = kSampleCount - 1;
  srd::TDecoderChoice c = srd::ChoiceOf({{{"i2c", {}, {{"scl", 0}, {"sda", 1}}}}});
  c.shown = {{"i2c", "addr-data"}};
  srd::DecoderReportLines(CaptureOf(s), CursorRange(s), c);
  std::size_t lines = 0;
  for (auto _ : st) {
    auto r = srd::DecoderReportLines(CaptureOf(s), CursorRange(s), c);
    lines = r.Value().size();
  }
  st.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_SrdWindowReport)->Unit(benchmark::kMillisecond);

}  // namespace
