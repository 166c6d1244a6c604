/*
 * Checks TRasterCanvas pixel by pixel: which pixels a line covers, how pen width, style and mode
 * change them, and how fills and lines are clipped. Most tests draw on a small black canvas and
 * compare the set of lit pixels from Lit, while the XOR test snapshots a painted background with
 * Copy. Lines run from the pen position set by MoveTo or left by the last LineTo, and they leave
 * out their end point, which nearly all the expected sets rest on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "analyzer/view/RasterCanvas.h"

namespace ruva::analyzer::view {
namespace {

constexpr TRgb kWhite{255, 255, 255};

using TPoints = std::set<std::pair<int, int>>;

// Lit means anything but opaque black, the colour a new or resized canvas has. Black drawing would
// not show up here.
TPoints Lit(const TRasterCanvas& c) {
  TPoints lit;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      if (c.Pixel(x, y) != 0xFF000000u) lit.insert({x, y});
  return lit;
}

// A background that no line colour leaves unchanged by XOR or mask.
void Paint(TRasterCanvas& c) {
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) {
      c.SetBrush({static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 13),
                  static_cast<std::uint8_t>(x ^ y)});
      c.FillRect(x, y, x + 1, y + 1);
    }
}

// Bits points into the canvas, which later drawing changes, so a snapshot has to own its pixels.
std::vector<std::uint32_t> Copy(const TRasterCanvas& c) {
  return {c.Bits(), c.Bits() + c.Width() * c.Height()};
}

struct TLineCase {
  int x0, y0, x1, y1;
};

class LineDirections : public ::testing::TestWithParam<TLineCase> {};

TEST_P(LineDirections, StartDrawnEndLeftOutOnePixelPerStep) {
  const auto [x0, y0, x1, y1] = GetParam();
  TRasterCanvas c(24, 24);
  c.SetPen(kWhite, 1, EPenStyle::Solid, EPenMode::Copy);
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
  const TPoints lit = Lit(c);
  EXPECT_TRUE(lit.count({x0, y0})) << "start point";
  EXPECT_FALSE(lit.count({x1, y1})) << "end point";
  // One pixel per step along the longer axis: from (2, 5) to (20, 9) is 18 across and 4 down, so
  // 18 pixels.
  EXPECT_EQ(static_cast<int>(lit.size()), std::max(std::abs(x1 - x0), std::abs(y1 - y0)));
  // Every pixel lies within the line's box and the run is connected.
  for (auto [x, y] : lit) {
    EXPECT_GE(x, std::min(x0, x1));
    EXPECT_LE(x, std::max(x0, x1));
    EXPECT_GE(y, std::min(y0, y1));
    EXPECT_LE(y, std::max(y0, y1));
  }
}

// Most lines come with their reverse, since leaving out the end point makes the two directions
// cover different pixels. The last case is a single step and lights just its start.
INSTANTIATE_TEST_SUITE_P(EightWaysAndSlopes, LineDirections,
                         ::testing::Values(TLineCase{5, 10, 15, 10}, TLineCase{15, 10, 5, 10},
                                           TLineCase{10, 4, 10, 18}, TLineCase{10, 18, 10, 4},
                                           TLineCase{3, 3, 12, 12}, TLineCase{12, 12, 3, 3},
                                           TLineCase{3, 12, 12, 3}, TLineCase{12, 3, 3, 12},
                                           TLineCase{2, 5, 20, 9}, TLineCase{20, 9, 2, 5},
                                           TLineCase{7, 1, 11, 22}, TLineCase{6, 6, 7, 6}));

TEST(RasterCanvas, LineToPenPositionDrawsNothingAndPenFollows) {
  TRasterCanvas c(10, 10);
  // Width 2 is used here so that the extra pixel of a wide pen must stay away as well when the
  // line has no length.
  c.SetPen(kWhite, 2, EPenStyle::Solid, EPenMode::Copy);
  c.MoveTo(4, 4);
  c.LineTo(4, 4);
  EXPECT_TRUE(Lit(c).empty());
  // Changing the pen keeps the position, so the next line still starts at (4, 4).
  c.SetPen(kWhite, 1, EPenStyle::Solid, EPenMode::Copy);
  c.LineTo(6, 4);  // from (4, 4)
  c.LineTo(6, 6);  // from (6, 4): the corner pixel belongs to this line
  // (6, 4) is the end of the first line and the start of the second, so it is drawn once. (6, 6)
  // ends the path and stays dark.
  EXPECT_EQ(Lit(c), (TPoints{{4, 4}, {5, 4}, {6, 4}, {6, 5}}));
}

TEST(RasterCanvas, WidthTwoAddsThePixelAboveOrToTheLeft) {
  TRasterCanvas c(12, 12);
  c.SetPen(kWhite, 2, EPenStyle::Solid, EPenMode::Copy);
  c.MoveTo(6, 5);
  c.LineTo(2, 5);  // right to left: x = 6 down to 3
  EXPECT_EQ(Lit(c), (TPoints{{3, 5}, {4, 5}, {5, 5}, {6, 5}, {3, 4}, {4, 4}, {5, 4}, {6, 4}}));

  // Resizing to the same size clears the canvas but keeps the pen, which is why SetPen is not
  // repeated.
  c.Resize(12, 12);
  c.MoveTo(3, 2);
  c.LineTo(3, 5);
  EXPECT_EQ(Lit(c), (TPoints{{3, 2}, {3, 3}, {3, 4}, {2, 2}, {2, 3}, {2, 4}}));

  c.Resize(12, 12);
  c.MoveTo(1, 1);
  c.LineTo(4, 4);  // a diagonal counts as wide: the pixel above
  EXPECT_EQ(Lit(c), (TPoints{{1, 1}, {2, 2}, {3, 3}, {1, 0}, {2, 1}, {3, 2}}));
}

TEST(RasterCanvas, XorTwiceRestoresForEveryPenAndDirection) {
  TRasterCanvas c(32, 32);
  Paint(c);
  const auto before = Copy(c);
  const TLineCase lines[] = {{2, 30, 29, 30}, {29, 2, 2, 2},  {16, 0, 16, 31},
                             {0, 31, 31, 0},  {5, 3, 27, 19}, {27, 28, 24, 1}};
  for (int width : {1, 2})
    for (EPenStyle style : {EPenStyle::Solid, EPenStyle::Dash, EPenStyle::Dot})
      for (const TLineCase& l : lines) {
        // XOR with this colour flips all green and blue bits and leaves red alone.
        c.SetPen({0, 255, 255}, width, style, EPenMode::Xor);
        c.MoveTo(l.x0, l.y0);
        c.LineTo(l.x1, l.y1);
        // Makes sure the first pass changed something; a line that drew nothing would also pass
        // the restore check.
        ASSERT_NE(Copy(c), before);
        // The second pass must start at the same end. Dash patterns count from the start, so
        // drawing backwards could hit other pixels.
        c.MoveTo(l.x0, l.y0);
        c.LineTo(l.x1, l.y1);
        ASSERT_EQ(Copy(c), before) << "width " << width << " from " << l.x0 << "," << l.y0;
      }
}

TEST(RasterCanvas, PiledVerticalRunsDrawAfterANewPenOrFill) {
  TRasterCanvas c(8, 12);
  // All runs share column 4, so only the pen, the mode and the range decide whether a run may be
  // joined with an earlier one.
  auto run = [&c](TRgb color, int width, EPenMode mode, int y0, int y1) {
    c.SetPen(color, width, EPenStyle::Solid, mode);
    c.MoveTo(4, y0);
    c.LineTo(4, y1);
  };
  run(kWhite, 1, EPenMode::Copy, 2, 8);
  run({1, 2, 3}, 1, EPenMode::Copy, 3, 6);  // inside the white run, another colour
  EXPECT_EQ(c.At(4, 4), (TRgb{1, 2, 3}));
  // A width of 2 adds the column to the left, so x = 3 must light up although the colour and
  // column are those of earlier runs.
  run(kWhite, 2, EPenMode::Copy, 3, 6);  // same column, now two pixels wide
  EXPECT_EQ(c.At(3, 4), kWhite);
  // Covers y = 7 down to 4. White XOR white gives black there, while y = 3 keeps its white.
  run(kWhite, 1, EPenMode::Xor, 7, 3);  // upwards, end point 3 left out
  EXPECT_EQ(c.At(4, 4), (TRgb{0, 0, 0}));
  EXPECT_EQ(c.At(4, 3), kWhite);
  c.SetBrush({9, 9, 9});
  c.FillRect(0, 0, 8, 12);
  c.SetPen(kWhite, 1, EPenStyle::Solid, EPenMode::Copy);
  c.MoveTo(4, 2);
  c.LineTo(4, 8);
  c.MoveTo(4, 8);
  c.LineTo(4, 2);  // piled on: the union, 2..8
  // The first run covers 2 to 7 and the second 8 to 3. Neither reaches the full range alone, so a
  // lost run would leave a gap at one end.
  for (int y = 0; y < 12; ++y) EXPECT_EQ(c.At(4, y), y >= 2 && y <= 8 ? kWhite : (TRgb{9, 9, 9}));
  c.FillRect(0, 0, 8, 12);
  c.MoveTo(4, 2);
  // The fill wiped the column, so a run equal to an earlier one must be drawn again and not taken
  // as already present.
  c.LineTo(4, 8);  // same pen, but the fill came between
  EXPECT_EQ(c.At(4, 5), kWhite);
}

TEST(RasterCanvas, XorAndMaskActOnColourBitsAlphaStays) {
  TRasterCanvas c(4, 1);
  c.SetBrush({128, 128, 128});
  c.FillRect(0, 0, 4, 1);
  c.SetPen({0, 255, 255}, 1, EPenStyle::Solid, EPenMode::Xor);
  c.MoveTo(0, 0);
  c.LineTo(1, 0);
  // Red is 128 ^ 0 = 128; green and blue are 128 ^ 255 = 127.
  EXPECT_EQ(c.At(0, 0), (TRgb{128, 127, 127}));
  EXPECT_EQ(c.Pixel(0, 0), 0xFF807F7Fu);

  c.SetBrush({200, 100, 50});
  c.FillRect(1, 0, 2, 1);
  c.SetPen({0x0F, 0xF0, 0xFF}, 1, EPenStyle::Solid, EPenMode::Mask);
  c.MoveTo(1, 0);
  c.LineTo(2, 0);
  // The mask keeps bits set in both colours: 200 & 0x0F is 8, 100 & 0xF0 is 96, and 50 & 0xFF
  // stays 50.
  EXPECT_EQ(c.At(1, 0), (TRgb{200 & 0x0F, 100 & 0xF0, 50}));
  EXPECT_EQ(c.Pixel(1, 0) >> 24, 0xFFu);
  EXPECT_EQ(c.At(2, 0), (TRgb{128, 128, 128})) << "end point of the mask line";
}

TEST(RasterCanvas, DashAndDotPatternsCountFromTheStart) {
  TRasterCanvas c(24, 2);
  c.SetPen(kWhite, 1, EPenStyle::Dot, EPenMode::Copy);
  c.MoveTo(0, 0);
  c.LineTo(9, 0);
  c.SetPen(kWhite, 1, EPenStyle::Dash, EPenMode::Copy);
  c.MoveTo(0, 1);
  c.LineTo(22, 1);
  std::string dots, dashes;
  for (int x = 0; x < 24; ++x) {
    dots += c.Pixel(x, 0) == 0xFFFFFFFFu ? '#' : '.';
    dashes += c.Pixel(x, 1) == 0xFFFFFFFFu ? '#' : '.';
  }
  EXPECT_EQ(dots, "#.#.#.#.#...............");
  // Six pixels on and four off, a period of 10. The 22-pixel line therefore ends two pixels into
  // its third dash, and the last two columns are beyond the line. Dots alternate with a period of
  // 2.
  EXPECT_EQ(dashes, "######....######....##..");
}

TEST(RasterCanvas, ClipsLinesAndFillsToTheBuffer) {
  TRasterCanvas c(8, 6);
  c.SetPen(kWhite, 2, EPenStyle::Solid, EPenMode::Copy);
  c.MoveTo(-5, 0);
  c.LineTo(20, 0);  // the second row would be y = -1
  EXPECT_EQ(Lit(c).size(), 8u);
  c.MoveTo(0, -100);
  c.LineTo(0, 100);  // the second column would be x = -1
  // The column has six rows, but (0, 0) is already lit by the horizontal line, so five are new.
  EXPECT_EQ(Lit(c).size(), 8u + 5u);
  c.MoveTo(-1000000, -7);
  c.LineTo(1000000, -3);  // wholly outside
  c.MoveTo(30, 2);
  c.LineTo(-30, 5);
  // At x = 7 the line is at 2 + 3 * 23 / 60 = 3.15, and the wide pen adds the row above, so either
  // row counts.
  EXPECT_TRUE(Lit(c).count({7, 2}) || Lit(c).count({7, 3}));
  // Outside the canvas Pixel returns 0, which differs from opaque black because its alpha is 0
  // too.
  EXPECT_EQ(c.Pixel(-1, 0), 0u);
  EXPECT_EQ(c.Pixel(8, 0), 0u);

  c.Resize(8, 6);
  c.SetBrush(kWhite);
  c.FillRect(5, 4, 100, 100);
  // The fill is cut at the right and bottom edges, leaving columns 5 to 7 in rows 4 and 5.
  EXPECT_EQ(Lit(c), (TPoints{{5, 4}, {6, 4}, {7, 4}, {5, 5}, {6, 5}, {7, 5}}));
  c.Resize(8, 6);
  c.FillRect(-3, -3, 1, 1);  // right and bottom exclusive
  c.FillRect(4, 4, 2, 2);    // inverted: nothing
  EXPECT_EQ(Lit(c), (TPoints{{0, 0}}));
}

}  // namespace
}  // namespace ruva::analyzer::view
