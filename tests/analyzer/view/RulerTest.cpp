// The decoder view's ruler, rows and label column, read from the drawing:
// tick labels at four zooms and under an external clock, rows hidden when
// empty or switched off and shown again, names elided with the whole name
// under the pointer, and proportional text at every scale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "analyzer/view/DecoderView.h"
#include "analyzer/view/FakeViewHost.h"
#include "analyzer/view/HexDump.h"
#include "analyzer/view/Picture.h"
#include "analyzer/view/RasterCanvas.h"
#include "analyzer/view/TextFace.h"
#include "support/TempDir.h"

namespace ruva::analyzer::view {
namespace {

using testing::StateWithView;

std::vector<std::string> Labels(const std::vector<TRulerTick>& ticks) {
  std::vector<std::string> labels;
  for (const TRulerTick& t : ticks)
    if (t.major) labels.push_back(t.label);
  return labels;
}

int Ink(const TRasterCanvas& c, int left, int top, int right, int bottom, TRgb background) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += c.At(x, y) != background;
  return n;
}

struct TZoom {
  int first, last, sampleTime;
  std::uint8_t mode;  // 1: external clock
  std::vector<std::string> labels;
};

class RulerZoom : public ::testing::TestWithParam<TZoom> {};

TEST_P(RulerZoom, LabelsInOneUnitAtAReadableSpacing) {
  const TZoom& z = GetParam();
  TAnalyzerState s = StateWithView(z.first, z.last);
  s.SampleTime = z.sampleTime;
  s.SourceMode = z.mode;
  const TAnnotationModel m = {{"A", {0}, {{"r", {{z.first, z.first + 1, 0, {"x"}}}}}}};
  const TDecoderViewLayout l(s, m, {1, true}, 1200);
  const std::vector<TRulerTick> ticks = RulerTicks(s, l);
  EXPECT_EQ(Labels(ticks), z.labels);
  int previousMajor = -1000;
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    const TRulerTick& t = ticks[k];
    EXPECT_GE(t.x, l.PlotLeft());
    EXPECT_LT(t.x, l.Width());
    if (k > 0) {
      EXPECT_GT(t.x, ticks[k - 1].x);
    }
    if (t.major) {
      if (previousMajor > -1000) {
        EXPECT_GE(t.x - previousMajor, 90) << t.label;
      }
      previousMajor = t.x;
    }
  }
  // Drawn: each label that fits stands over its tick, the ticks reach the line.
  TRasterCanvas c(1200, l.NaturalHeight());
  DrawDecoderView(s, m, l, c);
  const int bottom = l.RulerBottom();
  for (const TRulerTick& t : ticks) {
    EXPECT_NE(c.At(t.x, bottom - 2), kRulerBackground) << "tick at " << t.x;
    if (!t.major || t.x - 40 < l.PlotLeft() || t.x + 40 > l.Width()) continue;
    EXPECT_GT(Ink(c, t.x - 30, 0, t.x + 30, bottom - 8, kRulerBackground), 15) << t.label;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, RulerZoom,
    ::testing::Values(
        TZoom{0,
              2047,
              10,
              0,
              {"0 ms", "2 ms", "4 ms", "6 ms", "8 ms", "10 ms", "12 ms", "14 ms", "16 ms", "18 ms",
               "20 ms"}},
        TZoom{0, 255, 10, 0, {"0.0 ms", "0.5 ms", "1.0 ms", "1.5 ms", "2.0 ms", "2.5 ms"}},
        TZoom{1000,
              1015,
              10,
              0,
              {"10.00 ms", "10.02 ms", "10.04 ms", "10.06 ms", "10.08 ms", "10.10 ms", "10.12 ms",
               "10.14 ms"}},
        TZoom{0,
              63,
              1,
              0,
              {"0 \xC2\xB5s", "10 \xC2\xB5s", "20 \xC2\xB5s", "30 \xC2\xB5s", "40 \xC2\xB5s",
               "50 \xC2\xB5s", "60 \xC2\xB5s"}},
        TZoom{0,
              2047,
              1000000,
              0,
              {"0 s", "200 s", "400 s", "600 s", "800 s", "1000 s", "1200 s", "1400 s", "1600 s",
               "1800 s", "2000 s"}},
        // No sample time: sample numbers, whole samples only.
        TZoom{0,
              2047,
              10,
              1,
              {"0", "200", "400", "600", "800", "1000", "1200", "1400", "1600", "1800", "2000"}},
        TZoom{100, 115, 10, 1, {"100", "102", "104", "106", "108", "110", "112", "114"}}));

TEST(Ruler, MinorTicksAreWholeSamplesUnderAnExternalClock) {
  TAnalyzerState s = StateWithView(100, 115);
  s.SourceMode = 1;
  const TDecoderViewLayout l(s, {}, {1, true}, 1200);
  const auto ticks = RulerTicks(s, l);
  ASSERT_EQ(ticks.size(), 16u) << "one a sample";
  for (std::size_t k = 0; k < ticks.size(); ++k)
    EXPECT_EQ(ticks[k].x, l.XOfSample(100 + static_cast<int>(k)));
}

TEST(Ruler, SpacingGrowsWithTheScale) {
  const TAnalyzerState s = StateWithView(0, 2047);
  for (double scale : {1.0, 1.25, 1.5, 2.0}) {
    const TDecoderViewLayout l(s, {}, {scale, true}, static_cast<int>(1200 * scale));
    // The same labels at every scale: the same spacing in the user's pixels.
    EXPECT_EQ(Labels(RulerTicks(s, l)).size(), 11u) << scale;
  }
}

TEST(DecoderViewRows, EmptyRowsHiddenUnlessAllRowsAndSwitchedOffRowsGone) {
  const TAnalyzerState s = StateWithView(0, 99);
  const TAnnotationModel m = {
      {"uart", {0}, {{"RX data", {{10, 20, 0, {"41"}}}}, {"Frame error", {}}}},
      {"i2c", {1}, {{"Address", {{30, 40, 1, {"50"}}}}, {"Warnings", {}}}},
  };
  auto rows = [&](const TDecoderViewStyle& style) {
    std::vector<std::string> names;
    const TDecoderViewLayout l(s, m, style, 800);
    for (int k = 0; k < l.RowCount(); ++k) {
      const auto [t, r] = l.RowOf(k);
      names.push_back(RowKey(m[t], m[t].rows[r]));
    }
    return names;
  };
  TDecoderViewStyle style;
  EXPECT_EQ(rows(style), (std::vector<std::string>{"uart RX data", "i2c Address"}));
  style.allRows = true;
  EXPECT_EQ(rows(style), (std::vector<std::string>{"uart RX data", "uart Frame error",
                                                   "i2c Address", "i2c Warnings"}));
  style.hiddenRows = {"uart Frame error", "i2c Address"};
  EXPECT_EQ(rows(style), (std::vector<std::string>{"uart RX data", "i2c Warnings"}));
  style.allRows = false;
  EXPECT_EQ(rows(style), (std::vector<std::string>{"uart RX data"}));

  // Drawn: a hidden row leaves no gap and no name; the next takes its place.
  TDecoderViewStyle shown;
  const TDecoderViewLayout all(s, m, shown, 800);
  TRasterCanvas c(800, all.NaturalHeight());
  DrawDecoderView(s, m, all, c);
  const int y = all.RowTop(1) + 4;
  EXPECT_EQ(c.At(all.XOfSample(35), y), ClassColour(1, 1)) << "the i2c box in the second row";
  EXPECT_EQ(all.NaturalHeight() - all.RowTop(0), 2 * kRowPitch + (kRowPitch - kRowHeight));
  // The last decoder gone: no decoder row and nothing drawn below the traces.
  const TDecoderViewLayout none(s, {}, shown, 800);
  EXPECT_EQ(none.RowCount(), 0);
}

TEST(DecoderViewLabels, LongNamesAreElidedAndReadWholeUnderThePointer) {
  ASSERT_TRUE(TextFaceAvailable()) << "Cairo is a build and run dependency";
  const TAnalyzerState s = StateWithView(0, 99);
  const std::string name = "eeprom24xx-1 Operations and warnings";
  const TAnnotationModel m = {
      {"eeprom24xx-1", {0}, {{"Operations and warnings", {{10, 20, 0, {"Read"}}}}}}};
  const TDecoderViewLayout l(s, m, {}, 800);
  TRasterCanvas c(800, l.NaturalHeight());
  DrawDecoderView(s, m, l, c);
  const std::string elided = Elided(c, name, kLabelPx, l.PlotLeft() - 8);
  EXPECT_NE(elided, name);
  EXPECT_EQ(elided.substr(elided.size() - 3), "\xE2\x80\xA6");
  EXPECT_EQ(name.rfind(elided.substr(0, elided.size() - 3), 0), 0u);
  EXPECT_LE(c.LabelWidth(elided, kLabelPx), l.PlotLeft() - 8);
  EXPECT_GT(c.LabelWidth(elided, kLabelPx), l.PlotLeft() - 40) << "cut no shorter than needed";
  // The drawing stays inside the label column.
  const int top = l.RowTop(0);
  EXPECT_GT(Ink(c, 0, top, l.PlotLeft() - 4, top + l.RowHeight(), kViewBackground), 40);
  EXPECT_EQ(Ink(c, l.PlotLeft() - 3, top, l.PlotLeft(), top + l.RowHeight(), kViewBackground), 0);
  EXPECT_EQ(l.LabelAt(m, 5, top + 3), name);
  EXPECT_EQ(l.LabelAt(m, 5, l.TraceTop(0) + 3), "CH0");
  EXPECT_FALSE(l.LabelAt(m, l.PlotLeft() + 1, top + 3));
  // A short name is kept whole.
  EXPECT_EQ(Elided(c, "CH3", kLabelPx, 100), "CH3");
  // A picture has no pointer: its column widens to show the name whole.
  const std::string svg = DecoderViewSvg(s, m, {}, 800);
  EXPECT_NE(svg.find(">" + name + "</text>"), std::string::npos);
  const TRasterCanvas picture = DecoderViewPixels(s, m, {}, 800);
  const int wide = c.LabelWidth(name, kLabelPx);
  // Where the view's column ends and its plot shows no box yet.
  const int right = std::min(4 + wide, l.XOfSample(10) - 2);
  ASSERT_GT(right, l.XOfSample(1) + 20);
  const int left = l.XOfSample(1) + 1;  // past the cursor band on sample 0
  EXPECT_EQ(Ink(c, left, top, right, top + l.RowHeight(), kViewBackground), 0);
  EXPECT_GT(Ink(picture, left, top, right, top + l.RowHeight(), kViewBackground), 20)
      << "the name goes on past the view's column";
}

TEST(DecoderViewLabels, ChannelNamesOfTheStyle) {
  TDecoderViewStyle style;
  style.channelNames = {"SCL", "", "TX"};
  EXPECT_EQ(ChannelName(style, 0), "SCL");
  EXPECT_EQ(ChannelName(style, 1), "CH1");
  EXPECT_EQ(ChannelName(style, 2), "TX");
  EXPECT_EQ(ChannelName(style, 7), "CH7");
}

// The dump reads as `hexdump -C` prints the same bytes, its last offset line aside.
TEST(HexDump, AsHexdumpPrintsIt) {
  ruva::test::TTempDir dir;
  for (std::size_t n : {0u, 1u, 8u, 15u, 16u, 17u, 40u}) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 9);
    const std::string in = dir.File("b" + std::to_string(n));
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(n));
    const std::string out = in + ".txt";
    ASSERT_EQ(std::system(("hexdump -C '" + in + "' > '" + out + "'").c_str()), 0);
    std::ifstream text(out);
    std::string expected, line;
    while (std::getline(text, line))
      if (line.find('|') != std::string::npos) expected += line + "\n";
    EXPECT_EQ(HexDump(bytes), expected) << n;
  }
}

}  // namespace
}  // namespace ruva::analyzer::view
