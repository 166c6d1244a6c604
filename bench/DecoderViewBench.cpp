// A redraw of the decoder view runs on every zoom, scroll, cursor move and
// resize: 1600 x 900 pixels (scale 1) and 3200 x 1800 (a high-DPI screen at
// scale 2), all eight traces of busy data, three decoders with about 500
// annotations in view, each with a long and a short text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "analyzer/view/DecoderView.h"
#include "analyzer/view/RasterCanvas.h"

namespace {

namespace view = ruva::analyzer::view;

view::TAnnotationModel ThreeDecoders() {
  view::TAnnotationModel m;
  const char* names[] = {"uart-1", "spi-1", "i2c-1"};
  for (int d = 0; d < 3; ++d) {
    view::TDecoderTrack t{names[d], {2 * d, 2 * d + 1}, {{"Bits", {}}, {"Data", {}}}};
    // ~170 per decoder: 120 narrow bits and 50 bytes over the buffer.
    for (int i = 0; i < 120; ++i)
      t.rows[0].boxes.push_back({i * 17, i * 17 + 12, i % 2, {std::to_string(i % 2)}});
    for (int i = 0; i < 50; ++i)
      t.rows[1].boxes.push_back(
          {i * 40, i * 40 + 36, 2 + d, {"Data write: " + std::to_string(i), "DW", "D"}});
    m.push_back(std::move(t));
  }
  return m;
}

void BM_DecoderViewRedraw(benchmark::State& st) {
  const int scale = static_cast<int>(st.range(0));
  ruva::analyzer::TAnalyzerState s;
  std::mt19937 random(21);
  for (auto& sample : s.Samples) sample = static_cast<std::uint8_t>(random() & random());
  s.ViewFirst = 0;
  s.ViewLast = 2047;
  s.Cursor1 = 300;
  s.Cursor2 = 1700;
  s.PreTriggerOffset = 256;
  const view::TAnnotationModel m = ThreeDecoders();
  int annotations = 0;
  for (const auto& t : m)
    for (const auto& r : t.rows) annotations += static_cast<int>(r.boxes.size());
  view::TRasterCanvas canvas(1600 * scale, 900 * scale);
  for (auto _ : st) {
    // The layout is made anew on every redraw, as the window does.
    const view::TDecoderViewLayout layout(s, m, {scale, true}, canvas.Width());
    view::DrawDecoderView(s, m, layout, canvas);
    benchmark::DoNotOptimize(canvas.Bits());
  }
  st.counters["annotations"] = annotations;
}
BENCHMARK(BM_DecoderViewRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
