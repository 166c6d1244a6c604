// The decoder view's speed where a user feels it:
//   a redraw, on every zoom, scroll, cursor move and resize: 1600 x 900
//     (scale 1), 3200 x 1800 (scale 2), and 3840 x 2160 with every row of
//     three decoders and 2000 annotations in view (under 8 ms);
//   a pan step: the view moved by an eighth and drawn again (under 8 ms);
//   `ruva-cli picture` with three decoders, the whole process (under 50 ms);
//   `ruva-cli i2c`, the whole process: the text library is not loaded by a
//     command that draws nothing (compare with a build before it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "analyzer/files/CaptureRecord.h"
#include "analyzer/view/DecoderView.h"
#include "analyzer/view/Navigation.h"
#include "analyzer/view/RasterCanvas.h"

extern char** environ;

namespace {

namespace view = ruva::analyzer::view;

// Three decoders, `perDecoder` annotations each: narrow bits, and bytes with
// a long and a short text, over the buffer; an empty row too.
view::TAnnotationModel ThreeDecoders(int perDecoder) {
  view::TAnnotationModel m;
  const char* names[] = {"uart-1", "spi-1", "i2c-1"};
  const int bits = perDecoder * 7 / 10, bytes = perDecoder - bits;
  for (int d = 0; d < 3; ++d) {
    view::TDecoderTrack t{
        names[d], {2 * d, 2 * d + 1}, {{"Bits", {}}, {"Data", {}}, {"Warnings", {}}}};
    for (int i = 0; i < bits; ++i) {
      const int at = i * 2040 / bits;
      t.rows[0].boxes.push_back(
          {at, at + std::max(1, 2040 / bits - 2), i % 2, {std::to_string(i % 2)}});
    }
    for (int i = 0; i < bytes; ++i) {
      const int at = i * 2040 / bytes;
      t.rows[1].boxes.push_back(
          {at,
           at + 2040 / bytes - 3,
           2 + d,
           {"Data write: " + std::to_string(i), "DW: " + std::to_string(i), "D"}});
    }
    m.push_back(std::move(t));
  }
  return m;
}

ruva::analyzer::TAnalyzerState Busy() {
  ruva::analyzer::TAnalyzerState s;
  std::mt19937 random(21);
  for (auto& sample : s.Samples) sample = static_cast<std::uint8_t>(random() & random());
  s.ViewFirst = 0;
  s.ViewLast = 2047;
  s.Cursor1 = 300;
  s.Cursor2 = 1700;
  s.PreTriggerOffset = 256;
  s.SampleTime = 10;
  return s;
}

int Annotations(const view::TAnnotationModel& m) {
  int n = 0;
  for (const auto& t : m)
    for (const auto& r : t.rows) n += static_cast<int>(r.boxes.size());
  return n;
}

void BM_DecoderViewRedraw(benchmark::State& st) {
  const double scale = static_cast<double>(st.range(0)) / 100;
  const int width = static_cast<int>(st.range(1)), height = static_cast<int>(st.range(2));
  const int perDecoder = static_cast<int>(st.range(3));
  ruva::analyzer::TAnalyzerState s = Busy();
  const view::TAnnotationModel m = ThreeDecoders(perDecoder);
  view::TRasterCanvas canvas(width, height);
  view::TDecoderViewStyle style;
  style.scale = scale;
  style.allChannels = true;
  style.allRows = true;
  for (auto _ : st) {
    // The layout is made anew on every redraw, as the window does.
    const view::TDecoderViewLayout layout(s, m, style, canvas.Width());
    view::DrawDecoderView(s, m, layout, canvas);
    benchmark::DoNotOptimize(canvas.Bits());
  }
  st.counters["annotations"] = Annotations(m);
}
BENCHMARK(BM_DecoderViewRedraw)
    ->Args({100, 1600, 900, 170})
    ->Args({200, 3200, 1800, 170})
    ->Args({200, 3840, 2160, 667})
    ->Unit(benchmark::kMillisecond);

struct TNoHost final : view::IViewHost {
  view::TRasterCanvas chart{512, 197}, overview{457, 9};
  view::ICanvas& Chart() override { return chart; }
  view::ICanvas& Overview() override { return overview; }
  bool ReportPaneVisible() const override { return false; }
  void HideReportPaneNow() override {}
  bool ShowTriggerEvents() const override { return false; }
  void SetReadout(view::EReadout, const std::string&) override {}
  void ChartChanged() override {}
};

// One pan step as the window takes it: the main view moved (and its chart
// drawn) and the decoder view drawn again, on a 4K screen at scale 2 with a
// quarter of the buffer in view.
void BM_DecoderViewPanStep(benchmark::State& st) {
  ruva::analyzer::TAnalyzerState s = Busy();
  s.ViewFirst = 0;
  s.ViewLast = 511;
  const view::TAnnotationModel m = ThreeDecoders(667);
  view::TRasterCanvas canvas(3840, 2160);
  TNoHost host;
  view::TDecoderViewStyle style;
  style.scale = 2;
  style.allChannels = true;
  int step = 64;
  for (auto _ : st) {
    if (s.ViewFirst + step < 0 || s.ViewLast + step > 2047) step = -step;
    view::PanViewTo(s, host, s.ViewFirst + step);
    const view::TDecoderViewLayout layout(s, m, style, canvas.Width());
    view::DrawDecoderView(s, m, layout, canvas);
    benchmark::DoNotOptimize(canvas.Bits());
  }
}
BENCHMARK(BM_DecoderViewPanStep)->Unit(benchmark::kMillisecond);

// ---- Whole processes -----------------------------------------------------------

int RunQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A capture of UART on CH0, SPI on CH1..CH3 and I2C on CH4/CH5 bits, written
// once for the process benchmarks.
std::string CaptureFile() {
  static const std::string path = [] {
    ruva::analyzer::TAnalyzerState s = Busy();
    s.TriggerValue = s.TriggerMask = 0xFF;
    s.ClockDivider = 10;
    s.ClockRange = 2;
    s.PreTriggerCode = 7;
    s.TimeUnit = "us";
    const auto bytes =
        ruva::analyzer::files::BuildCaptureRecord(s, ruva::analyzer::files::SettingsOfState(s));
    char name[] = "/tmp/ruva-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::string file = std::string(name) + ".DAT";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::remove(name);
    return file;
  }();
  static const int removed = std::atexit([] { std::remove(CaptureFile().c_str()); });
  (void)removed;
  return path;
}

void BM_CliPictureThreeDecoders(benchmark::State& st) {
  const std::string file = CaptureFile();
  const std::string out = file + ".png";
  for (auto _ : st) {
    const int status =
        RunQuietly({RUVA_CLI_PATH, "picture", file, "-o", out, "-P", "uart:rx=0:baudrate=9600",
                    "-P", "spi:clk=1:mosi=2:cs=3", "-P", "i2c:scl=4:sda=5"});
    if (status != 0) st.SkipWithError("ruva-cli picture failed");
  }
  std::remove(out.c_str());
}
BENCHMARK(BM_CliPictureThreeDecoders)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CliI2cStartUp(benchmark::State& st) {
  const std::string file = CaptureFile();
  for (auto _ : st) RunQuietly({RUVA_CLI_PATH, "i2c", file});
}
BENCHMARK(BM_CliI2cStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
