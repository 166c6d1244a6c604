// The receive handler must take each chunk whole and quickly: a 2049-byte
// reply in chunks of the sizes the port delivers.
#include <benchmark/benchmark.h>

#include <vector>

#include "analyzer/acquisition/Reception.h"
#include "analyzer/acquisition/SettingsTables.h"

namespace {

void BM_ReceiveReply(benchmark::State& st) {
  const int chunk = static_cast<int>(st.range(0));
  std::vector<std::uint8_t> reply(2049);
  reply[0] = 'D';
  for (std::size_t i = 1; i < reply.size(); ++i) reply[i] = static_cast<std::uint8_t>(i);
  ruva::analyzer::TAnalyzerState s;
  for (auto _ : st) {
    s.ReceiveIndex = -1;
    for (int at = 0; at < 2049; at += chunk)
      ruva::analyzer::ReceiveBytes(s, reply.data() + at, std::min(chunk, 2049 - at));
    benchmark::DoNotOptimize(s.Samples.data());
  }
  st.SetBytesProcessed(st.iterations() * 2049);
}
BENCHMARK(BM_ReceiveReply)->Arg(1)->Arg(192)->Arg(4096);

// A full 4096-byte chunk, the most one receive event delivers: the reply and
// 2047 surplus bytes that are dropped.
void BM_ReceiveChunk4096(benchmark::State& st) {
  std::vector<std::uint8_t> chunk(4096, 0x5A);
  chunk[0] = 'D';
  ruva::analyzer::TAnalyzerState s;
  for (auto _ : st) {
    s.ReceiveIndex = -1;
    ruva::analyzer::ReceiveBytes(s, chunk.data(), static_cast<int>(chunk.size()));
    benchmark::DoNotOptimize(s.Samples.data());
  }
  st.SetBytesProcessed(st.iterations() * 4096);
}
BENCHMARK(BM_ReceiveChunk4096);

void BM_EncodeTriggerWord(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(ruva::analyzer::EncodeTriggerWord("10X0HL1X"));
}
BENCHMARK(BM_EncodeTriggerWord);

}  // namespace
