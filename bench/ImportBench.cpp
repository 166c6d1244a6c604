// Importing a real recording: a sigrok session with 10 MB of logic data (a
// character display at 500 kHz for 20 s), scanned and sampled at 2 us. Also a
// generated VCD and a Saleae CSV of the same changes, for the text readers.
// Whole processes against sigrok-cli on large sessions: bench/import-vs-sigrok.sh.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "analyzer/files/Import.h"

namespace {

namespace files = ruva::analyzer::files;

// Reads the file afresh on each call; a file that does not open gives an empty vector, with no
// error raised here.
std::vector<std::uint8_t> Recording() {
  std::ifstream in(RUVA_TEST_DATA "/recordings/display/hd44780/hd44780-blink.sr", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes are loaded before the loop, so the timing covers parsing and sampling but not the
// disk.
void BM_ImportSigrokSession10MB(benchmark::State& st) {
  const auto bytes = Recording();
  for (auto _ : st) {
    auto read = files::ReadRecording(bytes);
    const auto& rec = read.Value();
    files::TImportSpan span{
        0, files::DefaultImportClock(rec).clockIndex, {0, 1, 2, 3, 4, 5, -1, -1}};
    benchmark::DoNotOptimize(files::ImportSamples(rec, span));
  }
}
BENCHMARK(BM_ImportSigrokSession10MB)->Unit(benchmark::kMillisecond);

// The session's changes as text of the other two formats.
std::string AsText(bool vcd) {
  const auto bytes = Recording();
  const auto rec = files::ReadRecording(bytes).Value();
  // Every change of every channel, from the session's stream.
  std::vector<std::pair<std::int64_t, std::size_t>> changes;
  auto stream = std::move(files::OpenRecordingBytes(bytes).Value());
  std::uint64_t index = 0;
  std::uint8_t previous = 0;
  // An empty chunk ends the stream, and so does a failed one, which leaves the changes gathered up
  // to then.
  for (auto chunk = stream->Next(); chunk.Ok() && !chunk.Value().empty(); chunk = stream->Next())
    for (std::uint8_t v : chunk.Value()) {
      // The first sample has no predecessor; compared with the zero in previous, every high
      // channel would count as a change. Starting levels come from c.initial instead.
      if (index > 0)
        for (std::size_t c = 0; c < rec.channels.size(); ++c)
          if (((v ^ previous) >> rec.channels[c].bit) & 1)
            changes.emplace_back(files::SampleTimePs(rec, index), c);
      previous = v;
      ++index;
    }
  std::ostringstream out;
  // A change stores only its time and channel, so the levels are rebuilt by toggling from the
  // initial ones, in stream order.
  std::vector<bool> level;
  for (const auto& c : rec.channels) level.push_back(c.initial);
  if (vcd) {
    out << "$timescale 1 ns $end\n";
    for (std::size_t c = 0; c < level.size(); ++c)
      out << "$var wire 1 " << char('!' + c) << " " << rec.channels[c].name << " $end\n";
    out << "$enddefinitions $end\n#0\n";
    for (std::size_t c = 0; c < level.size(); ++c) out << level[c] << char('!' + c) << "\n";
    // Picoseconds are cut to the 1 ns timescale: 2500999 becomes #2500. The new level is printed
    // negated first, then stored.
    for (const auto& [t, c] : changes)
      out << "#" << t / 1000 << "\n" << !level[c] << char('!' + c) << "\n", level[c] = !level[c];
  } else {
    out << "Time [s]";
    for (const auto& c : rec.channels) out << "," << c.name;
    out << "\n";
    // Splits picoseconds into whole seconds and twelve zero-padded digits: 1500000 gives
    // 0.000001500000. Without the padding the fraction would read as a larger time.
    auto row = [&](std::int64_t t) {
      char frac[16];
      std::snprintf(frac, sizeof frac, "%012lld", static_cast<long long>(t % 1'000'000'000'000));
      out << t / 1'000'000'000'000 << "." << frac;
      for (bool l : level) out << "," << l;
      out << "\n";
    };
    row(0);
    // Toggles before writing, so the row shows the level after the change. Channels that change in
    // the same sample get a row each, with equal times.
    for (const auto& [t, c] : changes) level[c] = !level[c], row(t);
  }
  return out.str();
}

void BM_ImportVcd(benchmark::State& st) {
  // The span only views this string, which must outlive the loop.
  const std::string text = AsText(true);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  for (auto _ : st) benchmark::DoNotOptimize(files::ReadRecording(bytes));
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * text.size()));
}
BENCHMARK(BM_ImportVcd)->Unit(benchmark::kMillisecond);

void BM_ImportSaleaeCsv(benchmark::State& st) {
  const std::string text = AsText(false);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  for (auto _ : st) benchmark::DoNotOptimize(files::ReadRecording(bytes));
  // The rate counts this format's own text, where each change repeats every channel's level,
  // unlike the VCD's single value.
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * text.size()));
}
BENCHMARK(BM_ImportSaleaeCsv)->Unit(benchmark::kMillisecond);

}  // namespace
