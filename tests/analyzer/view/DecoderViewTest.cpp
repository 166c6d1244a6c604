// The decoder view on the raster canvas: rows of stacked decoders, boxes that
// narrow from their long text to the mark, cursors and trigger mark, the view
// following a zoom, and the text font at scale 1 and 2.
#include <gtest/gtest.h>

#include <set>

#include "analyzer/view/DecoderView.h"
#include "analyzer/view/FakeViewHost.h"
#include "analyzer/view/Navigation.h"
#include "analyzer/view/RasterCanvas.h"

namespace ruva::analyzer::view {
namespace {

using testing::StateWithView;
using TPoints = std::set<std::pair<int, int>>;

// The expected border colour of a box: three fifths of each component, rounded down, so 255
// becomes 153. The product is computed as int and cannot overflow the byte.
TRgb Darker(TRgb c) {
  return {static_cast<std::uint8_t>(c.r * 3 / 5), static_cast<std::uint8_t>(c.g * 3 / 5),
          static_cast<std::uint8_t>(c.b * 3 / 5)};
}

TRgb Xor(TRgb a, TRgb b) {
  return {static_cast<std::uint8_t>(a.r ^ b.r), static_cast<std::uint8_t>(a.g ^ b.g),
          static_cast<std::uint8_t>(a.b ^ b.b)};
}

// Keeps the layout beside its drawing, so that a test can ask where something lies and then look
// at that pixel.
struct TDrawn {
  TDecoderViewLayout layout;
  TRasterCanvas canvas;
};

TDrawn Draw(const TAnalyzerState& s, const TAnnotationModel& m, int width, double scale = 1,
            bool all = false) {
  TDecoderViewLayout layout(s, m, {scale, all}, width);
  TRasterCanvas canvas(width, layout.NaturalHeight());
  DrawDecoderView(s, m, layout, canvas);
  return {layout, std::move(canvas)};
}

// The pixels of one colour inside a rectangle, shifted so that the first
// lies at the top left of their bounding box.
TPoints Shape(const TRasterCanvas& c, int left, int top, int right, int bottom, TRgb colour) {
  // Right and bottom are exclusive, and only exact matches of the colour count. If there are none
  // the result is an empty set, which the callers use to ask whether anything was drawn.
  TPoints raw;
  int minX = right, minY = bottom;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (c.At(x, y) == colour) {
        raw.insert({x, y});
        minX = std::min(minX, x);
        minY = std::min(minY, y);
      }
  TPoints shifted;
  for (auto [x, y] : raw) shifted.insert({x - minX, y - minY});
  return shifted;
}

// How many pixels inside the rectangle are not the background.
int Ink(const TRasterCanvas& c, int left, int top, int right, int bottom, TRgb background) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += c.At(x, y) != background;
  return n;
}

// The reference for text: the same string drawn alone in white on a canvas with two spare pixels
// around it. Shape removes the offset, so the result compares with text found anywhere else.
TPoints TextShape(const std::string& text, int scale) {
  TRasterCanvas c(TextWidth(text.size(), scale) + 4, TextHeight(scale) + 4);
  c.DrawText(2, 2, text, {255, 255, 255}, scale);
  return Shape(c, 0, 0, c.Width(), c.Height(), {255, 255, 255});
}

TEST(DecoderView, RowsOfTwoStackedDecodersInTheirClassColours) {
  const TAnalyzerState s = StateWithView(0, 99);
  const TAnnotationModel m = {
      {"first", {0}, {{"alpha", {{10, 29, 0, {"A"}}}}}},
      {"second", {3}, {{"beta", {{20, 49, 1, {"B"}}}}, {"gamma", {{60, 89, 2, {"C"}}}}}},
  };
  const TDrawn d = Draw(s, m, 600);
  ASSERT_EQ(d.layout.RowCount(), 3);
  EXPECT_EQ(d.layout.Channels(), (std::vector<int>{0, 3}));
  const int starts[] = {10, 20, 60}, ends[] = {29, 49, 89}, classes[] = {0, 1, 2};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const auto [t, r] = d.layout.RowOf(k);
    EXPECT_EQ(m[t].rows[r].boxes[0].annotationClass, classes[k]);
    const int top = d.layout.RowTop(k);
    if (k > 0) {
      EXPECT_EQ(top - d.layout.RowTop(k - 1), kRowPitch) << "rows stack at one pitch";
    }
    const int x0 = d.layout.XOfSample(starts[k]);
    const int x1 = d.layout.XOfSample(ends[k] + 1);
    const TRgb fill = ClassColour(t, classes[k]);
    EXPECT_EQ(d.canvas.At(x0 + 2, top + 2), fill);
    EXPECT_EQ(d.canvas.At(x0, top + kRowHeight / 2), Darker(fill)) << "left border";
    EXPECT_EQ(d.canvas.At(x1 - 1, top + kRowHeight / 2), Darker(fill)) << "right border";
    EXPECT_EQ(d.canvas.At(x0 - 1, top + 2), kViewBackground);
    EXPECT_EQ(d.canvas.At(x1, top + 2), kViewBackground);
    EXPECT_EQ(d.canvas.At(x0 + 2, top - 1), kViewBackground) << "a gap between the rows";
    // The row's name in the label column.
    EXPECT_GT(Ink(d.canvas, 0, top, kLabelWidth, top + kRowHeight, kViewBackground), 20);
  }
  // Each box stays in its own row.
  EXPECT_EQ(d.canvas.At(d.layout.XOfSample(70), d.layout.RowTop(0) + 2), kViewBackground);
  EXPECT_EQ(d.canvas.At(d.layout.XOfSample(15), d.layout.RowTop(1) + 2), kViewBackground);
}

struct TNarrowCase {
  int length;         // samples the box covers, in a view of 100 samples
  const char* shown;  // nullptr: the mark
};

class BoxNarrowing : public ::testing::TestWithParam<std::tuple<TNarrowCase, double>> {};

TEST_P(BoxNarrowing, ShowsTheLongestTextThatFitsThenTheMark) {
  const auto [c, scale] = GetParam();
  const TAnalyzerState s = StateWithView(0, 99);
  const TAnnotation a{10, 10 + c.length - 1, 4, {"Address write: 50", "AW: 50", "50"}};
  const TAnnotationModel m = {{"I2C", {0}, {{"Frames", {a}}}}};
  const TDrawn d = Draw(s, m, static_cast<int>(600 * scale), scale);
  const int top = d.layout.RowTop(0);
  // Inside the border.
  const int x0 = d.layout.XOfSample(a.start) + 1;
  const int x1 = d.layout.XOfSample(a.end + 1) - 1;
  const int bottom = top + d.layout.RowHeight() - 1;
  const TRgb fill = ClassColour(0, 4);
  int left = x1, right = x0, inkTop = bottom, inkBottom = top, ink = 0;
  for (int y = top + 1; y < bottom; ++y)
    for (int x = x0; x < x1; ++x)
      if (d.canvas.At(x, y) != fill) {
        ++ink;
        left = std::min(left, x), right = std::max(right, x);
        inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
      }
  ASSERT_GT(ink, 0);
  if (c.shown) {
    // The text read back by its extent: as wide as that text, and no other.
    const double px = kBoxPx * scale;
    const int expected = d.canvas.LabelWidth(c.shown, px);
    EXPECT_NEAR(right - left + 1, expected, 2 + scale) << c.shown;
    for (const std::string& other : a.texts) {
      if (other != c.shown) {
        EXPECT_GT(std::abs(d.canvas.LabelWidth(other, px) - (right - left + 1)), 4) << other;
      }
    }
    // Smooth: grey levels between the text and the fill.
    std::set<std::uint32_t> shades;
    for (int y = inkTop; y <= inkBottom; ++y)
      for (int x = left; x <= right; ++x) shades.insert(d.canvas.Pixel(x, y));
    EXPECT_GT(shades.size(), 4u) << "anti-aliased";
    // Centred: the same room on both sides, to a couple of pixels.
    EXPECT_LE(std::abs((left - x0) - (x1 - 1 - right)), 3 + scale);
    // Inside the row, capitals about the box size's cap height.
    EXPECT_GE(inkBottom - inkTop + 1, static_cast<int>(0.6 * px));
  } else {
    const int side = std::max(static_cast<int>(2 * scale + 0.5), 2);
    EXPECT_EQ(ink, side * side) << "the mark";
    EXPECT_EQ(right - left + 1, side);
    EXPECT_EQ(d.canvas.At(left, inkTop), kTextColour);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, BoxNarrowing,
                         ::testing::Combine(::testing::Values(TNarrowCase{40, "Address write: 50"},
                                                              TNarrowCase{14, "AW: 50"},
                                                              TNarrowCase{6, "50"},
                                                              TNarrowCase{2, nullptr}),
                                            ::testing::Values(1.0, 1.25, 1.5, 2.0)));

TEST(DecoderView, ABoxBelowThreePixelsIsAFullHeightLineAndNeverVanishes) {
  const TAnalyzerState s = StateWithView(0, 2047);
  const TAnnotation a{1000, 1000, 1, {"Start", "S"}};
  const TAnnotationModel m = {{"I2C", {0}, {{"Frames", {a}}}}};
  const TDrawn d = Draw(s, m, 600);
  const int x = d.layout.XOfSample(1000);
  for (int y = d.layout.RowTop(0); y < d.layout.RowTop(0) + kRowHeight; ++y)
    EXPECT_EQ(d.canvas.At(x, y), ClassColour(0, 1)) << y;
}

TEST(DecoderView, CursorsAndTriggerMarkAreXorBandsAsInTheChart) {
  TAnalyzerState s = StateWithView(0, 99);
  s.Cursor1 = 20;
  s.Cursor2 = 50;
  s.PreTriggerOffset = 70;
  const TAnnotationModel m = {{"I2C", {0}, {{"Frames", {{45, 55, 2, {}}}}}}};
  const TDrawn d = Draw(s, m, 600);
  const int yBlack = d.layout.TraceTop(0) + 1;  // above the trace's high line
  const int yBox = d.layout.RowTop(0) + 3;
  struct {
    int sample;
    TRgb colour;
  } marks[] = {{20, kCyan}, {50, kGreen}, {70, kRed}};
  for (auto [p, colour] : marks) {
    SCOPED_TRACE(p);
    const int x = d.layout.XOfSample(p);
    const int w = d.layout.XOfSample(p + 1) - x;
    ASSERT_GT(w, 2);
    // Every second column from the one after the sample's left edge.
    for (int k = 0; k < w; ++k)
      EXPECT_EQ(d.canvas.At(x + k, yBlack), k % 2 == 1 ? colour : kViewBackground) << k;
  }
  // Over a box the band shows the box's colour through XOR.
  const int x = d.layout.XOfSample(50) + 1;
  EXPECT_EQ(d.canvas.At(x, yBox), Xor(ClassColour(0, 2), kGreen));
  // A cursor outside the view draws nothing.
  s.Cursor1 = 500;
  const TDrawn outside = Draw(s, m, 600);
  for (int y = 0; y < outside.canvas.Height(); ++y)
    for (int xx = 0; xx < outside.canvas.Width(); ++xx)
      ASSERT_NE(outside.canvas.At(xx, y), kCyan) << xx << "," << y;
}

TEST(DecoderView, FollowsAZoomOfTheMainWindow) {
  TAnalyzerState s = StateWithView(0, 2047);
  // All three marks lie inside the box of 1000 to 1039. None of their bands can be taken for its
  // left edge or widen it.
  s.Cursor1 = s.Cursor2 = s.PreTriggerOffset = 1030;
  testing::TFakeViewHost host;
  const TAnnotationModel m = {{"LCD", {0}, {{"Bytes", {{1000, 1039, 0, {"x"}}}}}}};
  // Along the box's top inside its border, above any text.
  auto leftEdge = [&](const TDrawn& d) {
    const int y = d.layout.RowTop(0) + 1;
    for (int x = kLabelWidth; x < d.canvas.Width(); ++x)
      if (d.canvas.At(x, y) != kViewBackground) return x;
    // No valid column is negative, so a box that was not drawn fails the comparison.
    return -1;
  };
  const TDrawn before = Draw(s, m, 1000);
  // The first 1000 is the canvas width, the second the box's first sample. What the label column
  // leaves is shared among 2048 samples, rounded down.
  EXPECT_EQ(leftEdge(before), kLabelWidth + (1000 - kLabelWidth) * 1000 / 2048);
  ZoomInClick(s, host);
  ZoomInClick(s, host);
  // Each zoom halves the view: 2048, 1024, 512.
  ASSERT_EQ(s.ViewLast - s.ViewFirst + 1, 512);
  const TDrawn after = Draw(s, m, 1000);
  EXPECT_EQ(after.layout.View().first, s.ViewFirst);
  // After the zoom the position counts from the view's first sample, which is no longer 0.
  EXPECT_EQ(leftEdge(after), kLabelWidth + (1000 - kLabelWidth) * (1000 - s.ViewFirst) / 512);
  // Two zooms: the box four times as wide, to a pixel of rounding.
  auto width = [&](const TDrawn& d) {
    const int y = d.layout.RowTop(0) + 1;
    int n = 0;
    for (int x = kLabelWidth; x < d.canvas.Width(); ++x) n += d.canvas.At(x, y) != kViewBackground;
    return n;
  };
  // The box covers 40 samples, since both of its ends count.
  EXPECT_NEAR(width(before), 40.0 * (1000 - kLabelWidth) / 2048, 1.0);
  EXPECT_NEAR(width(after), 40.0 * (1000 - kLabelWidth) / 512, 1.0);
}

TEST(DecoderView, TracesOfTheDecodersChannelsOrAllEight) {
  TAnalyzerState s = StateWithView(0, 99);
  const TAnnotationModel m = {{"A", {5, 1}, {}}, {"B", {1, 6}, {}}};
  // Channels come out sorted and without repeats: {5, 1} and {1, 6} give 1, 5, 6, although both
  // decoders use channel 1.
  EXPECT_EQ(TDecoderViewLayout(s, m, {1, false}, 600).Channels(), (std::vector<int>{1, 5, 6}));
  EXPECT_EQ(TDecoderViewLayout(s, m, {1, true}, 600).Channels().size(), 8u);
  // A high level on CH5 draws the yellow trace on its high line.
  for (auto& v : s.Samples) v = 1u << 5;
  const TDrawn d = Draw(s, m, 600);
  // Trace 1 is the second one shown, CH5, not channel 1. The swing is centred in the trace's
  // pitch, which leaves half of the rest above the high line.
  const int yHigh = d.layout.TraceTop(1) + (kTracePitch - kSwing) / 2;
  EXPECT_EQ(d.canvas.At(300, yHigh), kYellow);
  EXPECT_EQ(d.canvas.At(300, yHigh + kSwing), kGrey);
}

TEST(DecoderView, SampleAtAndBoxAtInvertTheLayout) {
  const TAnalyzerState s = StateWithView(100, 299);
  const TAnnotationModel m = {{"A", {0}, {{"r", {{150, 159, 0, {"t"}}, {200, 200, 1, {"u"}}}}}}};
  const TDecoderViewLayout l(s, m, {2, false}, 1400);
  for (int i = 100; i <= 299; ++i) {
    // Both the first and the last pixel column of a sample must lead back to it. This needs
    // samples at least a pixel wide, which 200 samples at this width are.
    EXPECT_EQ(l.SampleAt(l.XOfSample(i)), i);
    EXPECT_EQ(l.SampleAt(l.XOfSample(i + 1) - 1), i);
  }
  const int y = l.RowTop(0) + 4;
  EXPECT_EQ(l.BoxAt(m, l.XOfSample(155), y)->index, 0);
  EXPECT_EQ(l.BoxAt(m, l.XOfSample(200), y)->index, 1);
  // Sample 180 lies between the two boxes, so the row is hit but no box is.
  EXPECT_FALSE(l.BoxAt(m, l.XOfSample(180), y));
  EXPECT_FALSE(l.BoxAt(m, l.XOfSample(155), l.RowTop(0) - 1));
}

// A canvas that keeps the base class's text drawing (fills of the brush).
class TFillTextCanvas : public ICanvas {
 public:
  // Holds a reference only, so the raster canvas must outlive this wrapper.
  explicit TFillTextCanvas(TRasterCanvas& c) : m_c(c) {}
  int Width() const override { return m_c.Width(); }
  int Height() const override { return m_c.Height(); }
  void SetPen(TRgb c, int w, EPenStyle s, EPenMode m) override { m_c.SetPen(c, w, s, m); }
  void SetBrush(TRgb c) override { m_c.SetBrush(c); }
  // Text reaches the raster through this call and SetBrush, as DrawText is not overridden here.
  void FillRect(int l, int t, int r, int b) override { m_c.FillRect(l, t, r, b); }
  void MoveTo(int x, int y) override { m_c.MoveTo(x, y); }
  void LineTo(int x, int y) override { m_c.LineTo(x, y); }

 private:
  TRasterCanvas& m_c;
};

TEST(CanvasText, SharpAtScaleOneAndTwoAndTheSameOnEveryCanvas) {
  const std::string text = "Data write: 3F ~\\ {}";
  // The two larger canvases are exactly twice the first in both directions, and the text starts at
  // (2, 2) instead of (1, 1), so halving a coordinate finds the matching dot.
  TRasterCanvas one(200, 12), two(400, 24), filled(400, 24);
  one.DrawText(1, 1, text, {255, 255, 255}, 1);
  two.DrawText(2, 2, text, {255, 255, 255}, 2);
  TFillTextCanvas viaFills(filled);
  viaFills.DrawText(2, 2, text, {255, 255, 255}, 2);
  std::set<std::uint32_t> colours;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 400; ++x) {
      colours.insert(two.Pixel(x, y));
      // Scale 2 is scale 1 with every dot doubled: no smoothing, no shift.
      ASSERT_EQ(two.Pixel(x, y), one.Pixel(x / 2, y / 2)) << x << "," << y;
      ASSERT_EQ(filled.Pixel(x, y), two.Pixel(x, y)) << x << "," << y;
    }
  // Background and white alone: a smoothed edge would add a third colour.
  EXPECT_EQ(colours.size(), 2u);
  EXPECT_EQ(TextShape("?", 1), TextShape("\x01", 1)) << "bytes outside ASCII draw as ?";
  // The backslash has a glyph of its own and does not fall back to the question mark.
  EXPECT_NE(TextShape("\\", 1), TextShape("?", 1));
  // Clipped at every edge without a fault.
  one.DrawText(-3, -4, text, {1, 2, 3}, 1);
  // Starts close to the lower right corner at scale 3, so the text runs over both edges. The call
  // before it did the same at the upper left.
  one.DrawText(195, 8, text, {1, 2, 3}, 3);
}

}  // namespace
}  // namespace ruva::analyzer::view
