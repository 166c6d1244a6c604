// The printed chart, through a recording canvas: geometry, pens and markers.
#include <gtest/gtest.h>

#include "analyzer/files/PrintChart.h"
#include "analyzer/view/RecordingCanvas.h"

namespace ruva::analyzer::files {
namespace {

using view::EPenMode;
using view::EPenStyle;
using view::TCanvasCall;
using EKind = TCanvasCall::EKind;

struct TLine {
  int x0, y0, x1, y1;
  int width;
  EPenStyle style;
  EPenMode mode;
  bool operator==(const TLine&) const = default;
};

// Replays the calls: every LineTo as a line from the pen position, with the
// pen of that moment.
std::vector<TLine> Lines(const view::TRecordingCanvas& c) {
  std::vector<TLine> out;
  int x = 0, y = 0, width = 1;
  EPenStyle style = EPenStyle::Solid;
  EPenMode mode = EPenMode::Copy;
  for (const TCanvasCall& call : c.Calls()) {
    switch (call.kind) {
      case EKind::Pen:
        EXPECT_EQ(call.color, (view::TRgb{0, 0, 0}));
        width = call.a;
        style = call.style;
        mode = call.mode;
        break;
      case EKind::Move:
        x = call.a;
        y = call.b;
        break;
      case EKind::Line:
        out.push_back({x, y, call.a, call.b, width, style, mode});
        x = call.a;
        y = call.b;
        break;
      default:
        ADD_FAILURE() << "the chart fills nothing";
    }
  }
  return out;
}

std::vector<TLine> Markers(const std::vector<TLine>& lines) {
  std::vector<TLine> out;
  for (const TLine& l : lines)
    if (l.mode == EPenMode::Mask) out.push_back(l);
  return out;
}

// The thick segments of one row (y in {high, low} of that row).
std::vector<TLine> Segments(const std::vector<TLine>& lines, int row) {
  const int low = 200 + 120 * row;
  std::vector<TLine> out;
  for (const TLine& l : lines)
    if (l.width == 3 && (l.y0 == low || l.y0 == low - 60)) out.push_back(l);
  return out;
}

class PrintChartTest : public ::testing::Test {
 protected:
  TAnalyzerState s;
  view::TRecordingCanvas page{2400, 3400};
  PrintChartTest() {
    s.PreTriggerOffset = 5000;  // out of the way unless a test puts it somewhere
    s.Cursor1 = s.Cursor2 = 4000;
  }
  std::vector<TLine> Print(int first, int last) {
    page.Clear();
    PrintChart(s, page, first, last);
    return Lines(page);
  }
};

TEST_F(PrintChartTest, SixteenSamplesOnA2400PixelPageStepBy150) {
  for (int i = 0; i < 16; ++i) s.Samples[100 + i] = (i % 2) ? 0x80 : 0x00;  // CH 7 toggles
  s.Cursor1 = 100;
  const std::vector<TLine> lines = Print(100, 115);

  // Level lines: dotted, width 1, copy, across the page, both levels of every row.
  int levelLines = 0;
  for (const TLine& l : lines)
    if (l.style == EPenStyle::Dot && l.mode == EPenMode::Copy) {
      ++levelLines;
      EXPECT_EQ(l.x0, 0);
      EXPECT_EQ(l.x1, 2400);
      EXPECT_EQ(l.width, 1);
    }
  EXPECT_EQ(levelLines, 16);

  const std::vector<TLine> ch7 = Segments(lines, 0);
  ASSERT_EQ(ch7.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    const int y = (i % 2) ? 140 : 200;
    EXPECT_EQ(ch7[i], (TLine{150 * i, y, 150 * (i + 1), y, 3, EPenStyle::Solid, EPenMode::Copy}))
        << i;
  }
  // Every change of level is a width-2 edge at the left boundary of the sample.
  int edges = 0;
  for (const TLine& l : lines)
    if (l.width == 2) {
      ++edges;
      EXPECT_EQ(l.x0, l.x1);
      EXPECT_EQ(l.x0 % 150, 0);
      EXPECT_NE(l.x0, 0);
    }
  EXPECT_EQ(edges, 15);

  EXPECT_EQ(Markers(lines),
            (std::vector<TLine>{{0, 140, 0, 1160, 1, EPenStyle::Dot, EPenMode::Mask}}))
      << "Cursor1 on the first sample at x = 0; Cursor2 (4000) outside";
}

TEST_F(PrintChartTest, FullViewStepsBy1Point171875) {
  s.PreTriggerOffset = 1024;
  s.Cursor1 = 3;
  s.Cursor2 = 2047;
  const std::vector<TLine> lines = Print(0, 2047);
  const std::vector<TLine> ch0 = Segments(lines, 7);
  ASSERT_EQ(ch0.size(), 2048u);
  EXPECT_EQ(ch0[0].x1, 1);  // Trunc(1.171875)
  EXPECT_EQ(ch0[1].x1, 2);  // Trunc(2.34375)
  EXPECT_EQ(ch0[6].x1, 8);  // Trunc(8.203125)
  EXPECT_EQ(ch0[2047].x1, 2400);
  // Markers at Round(i * step): 1024 * 1.171875 = 1200; 3 * 1.171875 = 3.515625 -> 4;
  // 2047 * 1.171875 = 2398.828125 -> 2399.
  const std::vector<TLine> m = Markers(lines);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].x0, 4);
  EXPECT_EQ(m[0].style, EPenStyle::Dot);
  EXPECT_EQ(m[1].x0, 1200);
  EXPECT_EQ(m[1].style, EPenStyle::Dash);
  EXPECT_EQ(m[2].x0, 2399);
}

TEST_F(PrintChartTest, MarkersRoundHalvesToEven) {
  // 5 samples on 10 pixels: step 2; 3 samples on 5 pixels: step 5/3. Use a
  // width where a marker falls on .5: 4 samples on 2 pixels: step 0.5.
  view::TRecordingCanvas narrow(2, 2000);
  s.Cursor1 = 1;  // 0.5 -> 0
  s.Cursor2 = 3;  // 1.5 -> 2
  PrintChart(s, narrow, 0, 3);
  const std::vector<TLine> m = Markers(Lines(narrow));
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].x0, 0);
  EXPECT_EQ(m[1].x0, 2);
}

TEST_F(PrintChartTest, AChannelHighThroughoutIsOneThickLineWithoutEdges) {
  s.Samples.fill(0x10);  // CH 4 high, row 3: high at y = 500
  const std::vector<TLine> lines = Print(0, 15);
  const std::vector<TLine> ch4 = Segments(lines, 3);
  ASSERT_EQ(ch4.size(), 16u);
  EXPECT_EQ(ch4.front().x0, 0);
  for (const TLine& l : ch4) EXPECT_EQ(l.y0, 500);
  for (const TLine& l : lines) EXPECT_NE(l.width, 2) << "no edge at x " << l.x0;
}

TEST_F(PrintChartTest, MarkersOutsideTheViewAreNotPrinted) {
  s.PreTriggerOffset = 256;
  s.Cursor1 = 99;
  s.Cursor2 = 116;
  EXPECT_TRUE(Markers(Print(100, 115)).empty());
}

TEST_F(PrintChartTest, EqualCursorsDrawOneLineTwice) {
  s.Cursor1 = s.Cursor2 = 107;
  s.PreTriggerOffset = 107;
  const std::vector<TLine> m = Markers(Print(100, 115));
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].style, EPenStyle::Dash);
  for (const TLine& l : m) EXPECT_EQ(l, (TLine{1050, 140, 1050, 1160, 1, l.style, EPenMode::Mask}));
  EXPECT_EQ(m[1], m[2]);
  EXPECT_EQ(m[1].style, EPenStyle::Dot);
}

TEST_F(PrintChartTest, ARangeOutsideTheBufferIsCutToIt) {
  EXPECT_EQ(Segments(Print(2040, 3000), 0).size(), 8u);
  EXPECT_TRUE(Print(10, 9).empty());
}

}  // namespace
}  // namespace ruva::analyzer::files
