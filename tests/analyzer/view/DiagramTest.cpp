/*
 * Checks the logic analyzer's drawing code by the exact pixels and readout texts it produces,
 * without a real window. A test sets up the state, draws through RedrawView into a fake host that
 * holds a chart and an overview canvas and the texts, then probes colours at chosen points. A
 * direct change to the state shows up after the next redraw. Cursors and the trigger mark are
 * XORed onto the chart, so placing one assumes a picture that already holds the old mark; several
 * tests compare such a moved mark with a saved or freshly drawn picture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "analyzer/view/Diagram.h"
#include "analyzer/view/FakeViewHost.h"
#include "analyzer/view/Navigation.h"
#include "analyzer/view/RasterCanvas.h"
#include "analyzer/view/RecordingCanvas.h"

namespace ruva::analyzer::view {
namespace {

using testing::StateWithView;
using testing::TFakeViewHost;

// Copies the pixels, so a picture saved before further drawing stays as it was and can be compared
// later.
std::vector<std::uint32_t> Pixels(const TRasterCanvas& c) {
  return {c.Bits(), c.Bits() + c.Width() * c.Height()};
}

// Columns of the chart that hold the colour at y.
std::vector<int> ColumnsOf(const TRasterCanvas& c, int y, TRgb color) {
  std::vector<int> xs;
  for (int x = 0; x < c.Width(); ++x)
    if (c.At(x, y) == color) xs.push_back(x);
  return xs;
}

constexpr int kBlankY = 100;  // between the rows of CH 4 and CH 3: only markers draw here

class Diagram : public ::testing::Test {
 protected:
  void Redraw() { RedrawView(s, host, s.ViewFirst, s.ViewLast); }
  TAnalyzerState s = StateWithView(0, 2047);
  TFakeViewHost host;
};

TEST_F(Diagram, FullViewPacksFourSamplesPerColumnWithAOnePixelTrace) {
  s.Cursor1 = s.Cursor2 = 5000;  // out of range: no cursor on the picture
  s.PreTriggerOffset = -1;
  // CH 0 high for samples 0..k, then low: the falling edge stands at the left
  // boundary of sample k + 1, x = Trunc((k + 1) / 4).
  for (int k : {0, 2, 3, 4, 5, 6, 7, 1000, 1001, 2046}) {
    SCOPED_TRACE(k);
    s.Samples.fill(0);
    for (int i = 0; i <= k; ++i) s.Samples[i] = 0x01;
    Redraw();
    // The 2048 samples share 512 columns, four to each. With k = 2 the signal falls at sample 3,
    // in column 0; with k = 3 it falls at sample 4, in column 1.
    const int edge = (k + 1) / 4;
    for (int y = 177; y < 188; ++y) EXPECT_EQ(host.chart.At(edge, y), kYellow) << y;
    EXPECT_NE(host.chart.At(edge - 1, 182), kYellow);
    EXPECT_NE(host.chart.At(edge + 1, 182), kYellow);
    // CH 0 is drawn at y 176 when high and 188 when low. Left of the edge the trace is still high;
    // with the edge in column 0 nothing lies to its left, so column 1 is checked for low.
    EXPECT_EQ(host.chart.At(edge > 0 ? edge - 1 : 1, edge > 0 ? 176 : 188), kYellow);
    EXPECT_EQ(host.chart.At(511, 188), kYellow);
    // With k = 2046 the edge itself falls in column 511 and its vertical stroke belongs there, so
    // the high level is not checked for grey.
    if (edge < 511) {
      EXPECT_EQ(host.chart.At(511, 176), kGrey) << "level line, no trace";
    }
    EXPECT_EQ(host.chart.At(300, 175), kBlack) << "one pixel wide";
    EXPECT_EQ(host.chart.At(300, 187), kBlack);
  }
}

TEST_F(Diagram, ThirtyTwoSampleViewHasTwoPixelTracesAndHatchedCursor) {
  s = StateWithView(1000, 1031);  // pps = 16
  s.Samples.fill(0x01);
  s.Cursor1 = 1005;  // x = 80
  s.PreTriggerOffset = 0;
  Redraw();
  EXPECT_EQ(host.chart.At(200, 176), kYellow);
  EXPECT_EQ(host.chart.At(200, 175), kYellow);
  EXPECT_EQ(host.chart.At(200, 174), kBlack);
  EXPECT_EQ(host.chart.At(200, 177), kBlack);
  const std::vector<int> cyan = ColumnsOf(host.chart, kBlankY, kCyan);
  // Sample 1005 is the sixth of the view, so its band starts at 5 * 16 = 80. The hatch takes the
  // odd offsets 1 to 15 and leaves the trace visible between its strokes.
  EXPECT_EQ(cyan, (std::vector<int>{81, 83, 85, 87, 89, 91, 93, 95}));
  EXPECT_EQ(host.chart.At(81, 4), kCyan);
  EXPECT_EQ(host.chart.At(81, 192), kCyan);
  EXPECT_EQ(host.chart.At(81, 3), kBlack);
  EXPECT_EQ(host.chart.At(81, 193), kBlack);
}

TEST_F(Diagram, MarkerBandIsOneColumnUpToTwoPixelsPerSampleThenAHatch) {
  struct TBand {
    int first, last, cursor;
    std::vector<int> columns;
  };
  // The four regular cases give 1001 / 4 = 250, 250 * 1, 101 * 2 = 202, and 101 * 4 = 404 with
  // strokes at offsets 1 and 3. In the last case 204 samples on 512 columns put sample 101 at 253,
  // and one stroke follows at 254.
  for (const TBand& band :
       {TBand{0, 2047, 1001, {250}}, TBand{0, 511, 250, {250}}, TBand{0, 255, 101, {202}},
        TBand{0, 127, 101, {405, 407}}, TBand{0, 203, 101, {254}}}) {  // 2.5 pixels: x + 1 only
    s = StateWithView(band.first, band.last);
    s.Cursor1 = static_cast<std::int16_t>(band.cursor);
    // 3000 lies past the buffer, which keeps the other two markers from mixing their colours into
    // the counted columns.
    s.Cursor2 = s.PreTriggerOffset = 3000;
    Redraw();
    EXPECT_EQ(ColumnsOf(host.chart, kBlankY, kCyan), band.columns) << band.last;
  }
}

TEST_F(Diagram, ChannelHighOverTheWindowIsOneLineWithNoEdgeAtZero) {
  for (auto [first, last] : {std::pair{0, 2047}, {100, 163}, {1000, 1015}}) {
    s = StateWithView(first, last);
    s.Cursor1 = s.Cursor2 = s.PreTriggerOffset = 3000;
    s.Samples.fill(0x80);
    Redraw();
    EXPECT_EQ(ColumnsOf(host.chart, 8, kYellow).size(), 512u);
    // CH 7 is high from the first visible sample, so no vertical stroke may appear in column 0, as
    // it would if drawing started from an assumed low level.
    for (int y = 9; y < 20; ++y) EXPECT_EQ(host.chart.At(0, y), kBlack) << first << " y " << y;
    EXPECT_EQ(host.chart.At(0, 20), kGrey);
  }
}

TEST_F(Diagram, XorMarkersDrawnTwiceRestoreThePicture) {
  s = StateWithView(100, 163);
  for (std::size_t i = 0; i < s.Samples.size(); ++i) s.Samples[i] = static_cast<std::uint8_t>(i);
  s.Cursor1 = 110;
  s.Cursor2 = 110;
  s.PreTriggerOffset = 110;  // all three on one sample: their colours combine
  host.showEvents = true;
  s.TriggerMask = 0xF0;
  // Mask bits that are set mean "any" and are set in the value too, so this word asks for 0011 in
  // the low four bits.
  s.TriggerValue = 0xF3;
  Redraw();
  EXPECT_EQ(host.chart.At(81, kBlankY), (TRgb{255, 0, 255})) << "cyan ^ green ^ red";
  const auto picture = Pixels(host.chart);

  // The redraw has already drawn this mark, so the first call removes its red and leaves blue, and
  // the second puts it back.
  DrawTriggerMark(s, host.chart, 110);
  EXPECT_EQ(host.chart.At(81, kBlankY), (TRgb{0, 0, 255}));
  DrawTriggerMark(s, host.chart, 110);
  EXPECT_EQ(Pixels(host.chart), picture);

  PlaceCursor1(s, host, 150, true);
  PlaceCursor2(s, host, 101, true);
  EXPECT_NE(Pixels(host.chart), picture);
  // The cursors go back in the opposite order to show that, with XOR, a mark can be lifted out
  // from under another.
  PlaceCursor2(s, host, 110, true);
  PlaceCursor1(s, host, 110, true);
  EXPECT_EQ(Pixels(host.chart), picture);
}

TEST_F(Diagram, MovedCursorLooksLikeAFreshRedraw) {
  s = StateWithView(100, 163);
  s.Samples.fill(0x5A);
  s.Cursor1 = 110;
  Redraw();
  const auto picture = Pixels(host.chart);
  PaintBox1MouseDown(s, host, EMouseButton::Left, 80, 50);  // the column of cursor 1
  // Column 80 at 8 pixels per sample is sample 110, where the cursor already stands. Erasing and
  // drawing must both happen: one stroke pass alone would wipe the line out.
  EXPECT_EQ(s.Cursor1, 110);
  EXPECT_EQ(Pixels(host.chart), picture) << "exactly one cursor line";
  EXPECT_EQ(ColumnsOf(host.chart, kBlankY, kCyan), (std::vector<int>{81, 83, 85, 87}));

  PaintBox1MouseDown(s, host, EMouseButton::Left, 205, 50);
  // 205 / 8 is 25 after truncation, so the click lands on 100 + 25.
  EXPECT_EQ(s.Cursor1, 125);
  const auto moved = Pixels(host.chart);
  Redraw();
  EXPECT_EQ(moved, Pixels(host.chart));
}

// Moving a cursor must not cost a redraw: only the old and the new band.
TEST_F(Diagram, ClickDrawsOnlyTheTwoBands) {
  class TRecordingHost : public TFakeViewHost {
   public:
    TRecordingCanvas recorder{512, 197};
    // Overriding Chart sends the drawing to the recorder, which keeps the list of calls that the
    // loop below examines.
    ICanvas& Chart() override { return recorder; }
  } recording;
  s = StateWithView(100, 163);  // 4 strokes per band
  s.Cursor2 = 110;
  PaintBox1MouseDown(s, recording, EMouseButton::Right, 200, 5);
  int lines = 0;
  for (const TCanvasCall& call : recording.recorder.Calls()) {
    EXPECT_NE(call.kind, TCanvasCall::EKind::Fill);
    if (call.kind == TCanvasCall::EKind::Pen) {
      EXPECT_EQ(call.color, kGreen);
      EXPECT_EQ(call.mode, EPenMode::Xor);
    }
    if (call.kind == TCanvasCall::EKind::Line) ++lines;
  }
  // Four strokes erase the band at sample 110 and four draw the one at 125.
  EXPECT_EQ(lines, 8);
  EXPECT_EQ(s.Cursor2, 125);
  EXPECT_EQ(recording.redraws, 0);
  EXPECT_EQ(recording.changes, 1);
}

TEST_F(Diagram, OverviewBarShowsTheViewInTheBuffer) {
  struct TBar {
    int first, last, x1, x2;  // the bar covers x1 <= x < x2
  };
  // The ends agree with sample * 457 / 2047, rounded: 512 gives 114.3 and so 114, 1535 gives 342.7
  // and so 343. The last 16 samples still leave a bar three pixels wide.
  for (TBar bar : {TBar{0, 2047, 0, 457}, TBar{512, 1535, 114, 343}, TBar{2032, 2047, 454, 457}}) {
    s = StateWithView(bar.first, bar.last);
    Redraw();
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 457; ++x) {
        const bool on = y >= 2 && y <= 6 && x >= bar.x1 && x < bar.x2;
        ASSERT_EQ(host.overview.At(x, y), on ? kYellow : kBlack)
            << bar.first << ".." << bar.last << " at " << x << "," << y;
      }
  }
}

struct TReadoutCase {
  const char* name;
  // The cases show the scaling of the readouts: below 1000 the value multiplies the position as it
  // is, 500 * 3 = 1500, and from 1000 up it is first divided by 1000, so 16000 at position 10
  // reads 160.
  std::int32_t sampleTime;
  const char* unit;
  int cursor1, cursor2;
  std::uint8_t sample1, sample2;
  const char* pos1;
  const char* bin1;
  const char* hex1;
  const char* dec1;
  const char* pos2;
  // Cursor 2 minus cursor 1, with its sign: positions 1000 and 980 at 2 us give -40us.
  const char* delta;
};

class Readouts : public ::testing::TestWithParam<TReadoutCase> {};

TEST_P(Readouts, FollowTheCursorsAndTheSampleTime) {
  const TReadoutCase& c = GetParam();
  TAnalyzerState s = StateWithView(0, 2047);
  s.SampleTime = c.sampleTime;
  s.TimeUnit = c.unit;
  s.Cursor1 = static_cast<std::int16_t>(c.cursor1);
  s.Cursor2 = static_cast<std::int16_t>(c.cursor2);
  s.Samples[c.cursor1] = c.sample1;
  s.Samples[c.cursor2] = c.sample2;
  TFakeViewHost host;
  RedrawView(s, host, s.ViewFirst, s.ViewLast);
  EXPECT_EQ(host.Text(EReadout::Lab_C1Pos), c.pos1);
  EXPECT_EQ(host.Text(EReadout::Lab_C1Bin), c.bin1);
  EXPECT_EQ(host.Text(EReadout::Lab_C1Hex), c.hex1);
  EXPECT_EQ(host.Text(EReadout::Lab_C1Dec), c.dec1);
  EXPECT_EQ(host.Text(EReadout::Lab_C2Pos), c.pos2);
  EXPECT_EQ(host.Text(EReadout::Label21), c.delta);
  EXPECT_EQ(host.Text(EReadout::Label22), "0");
  EXPECT_EQ(host.Text(EReadout::Label23), "2047");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Readouts,
    ::testing::Values(TReadoutCase{"AllZero", 10, "us", 0, 2047, 0x00, 0xFF, "0us", "00000000",
                                   "00", "000", "20470us", "20470us"},
                      TReadoutCase{"AllOnes", 10, "us", 2047, 0, 0xFF, 0x00, "20470us", "11111111",
                                   "FF", "255", "0us", "-20470us"},
                      TReadoutCase{"Mixed", 2, "us", 1000, 980, 0xA5, 0x07, "2000us", "10100101",
                                   "A5", "165", "1960us", "-40us"},
                      TReadoutCase{"SmallDecimal", 1000, "ms", 25, 2047, 0x07, 0x10, "25ms",
                                   "00000111", "07", "007", "2047ms", "2022ms"},
                      TReadoutCase{"MicrosecondsLarge", 500, "us", 3, 2047, 0x80, 0x01, "1500us",
                                   "10000000", "80", "128", "1023500us", "1022000us"},
                      TReadoutCase{"MillisecondsTruncate", 16000, "ms", 10, 20, 0x01, 0x02, "160ms",
                                   "00000001", "01", "001", "320ms", "160ms"},
                      TReadoutCase{"Samples", 1, "Sp", 7, 9, 0x3C, 0xC3, "7Sp", "00111100", "3C",
                                   "060", "9Sp", "2Sp"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Diagram, CursorOutsideTheViewIsNotDrawnButItsReadoutsAreRefreshed) {
  s = StateWithView(0, 63);
  s.Cursor1 = 10;
  s.Cursor2 = 1000;
  s.Samples[1000] = 0x3C;
  s.PreTriggerOffset = 256;  // outside too
  Redraw();
  for (int y = 0; y < 197; ++y) {
    ASSERT_TRUE(ColumnsOf(host.chart, y, kGreen).empty()) << y;
    ASSERT_TRUE(ColumnsOf(host.chart, y, kRed).empty()) << y;
  }
  EXPECT_EQ(ColumnsOf(host.chart, kBlankY, kCyan), (std::vector<int>{81, 83, 85, 87}));
  EXPECT_EQ(host.Text(EReadout::Lab_C2Pos), "10000us");
  EXPECT_EQ(host.Text(EReadout::Lab_C2Hex), "3C");
  EXPECT_EQ(host.Text(EReadout::Label21), "9900us");

  // Placing it outside the view: nothing drawn, cursor kept, readouts from the position.
  const auto picture = Pixels(host.chart);
  const int changes = host.changes;
  PlaceCursor1(s, host, 500, true);
  // A position outside the view is refused as a cursor but still read out: 500 * 10 us appears as
  // 5000us, while the delta stays (1000 - 10) * 10 us.
  EXPECT_EQ(s.Cursor1, 10);
  EXPECT_EQ(Pixels(host.chart), picture);
  EXPECT_EQ(host.changes, changes);
  EXPECT_EQ(host.Text(EReadout::Lab_C1Pos), "5000us");
  EXPECT_EQ(host.Text(EReadout::Label21), "9900us") << "the delta of the cursors as they are";
}

TEST_F(Diagram, EventTicksMarkEverySampleThatMatchesTheTriggerWord) {
  s = StateWithView(0, 63);  // pps = 8: ticks at x + 1, 3, 5, 7
  s.Cursor1 = s.Cursor2 = s.PreTriggerOffset = 1000;
  for (int i = 0; i < 64; ++i) s.Samples[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0x01 : 0);
  host.showEvents = true;  // "XXXXXXXX": every sample
  Redraw();
  EXPECT_EQ(ColumnsOf(host.chart, 0, kRed).size(), 64u * 4);
  // Column 511 holds the last tick of sample 63. Ticks take three rows at the top and three at the
  // bottom, clear of the cursor bands, which span y 4 to 192.
  for (int y : {0, 1, 2, 194, 195, 196}) EXPECT_EQ(host.chart.At(8 * 63 + 7, y), kRed) << y;
  for (int y : {3, 193}) EXPECT_EQ(host.chart.At(8 * 63 + 7, y), kBlack) << y;

  s.TriggerMask = 0xFE;  // "XXXXXXX1"
  s.TriggerValue = 0xFF;
  Redraw();
  std::vector<int> expected;
  // Samples 0, 3, 6 up to 63 carry bit 0, which is 22 matches of four ticks each.
  for (int i = 0; i < 64; i += 3)
    for (int k : {1, 3, 5, 7}) expected.push_back(8 * i + k);
  EXPECT_EQ(ColumnsOf(host.chart, 196, kRed), expected);

  host.showEvents = false;
  CheckBox2Click(s, host);
  EXPECT_TRUE(ColumnsOf(host.chart, 0, kRed).empty());
}

TEST_F(Diagram, RedrawHidesTheReportPaneAndAnnouncesNewPixels) {
  host.paneVisible = true;
  Redraw();
  EXPECT_FALSE(host.paneVisible);
  EXPECT_EQ(host.changes, 1);
}

TEST_F(Diagram, BadViewAndCursorValuesAreClampedNotRead) {
  s.ViewFirst = -300;
  s.ViewLast = 30000;
  s.Cursor1 = -7;
  s.Cursor2 = 4096;
  s.PreTriggerOffset = -1;
  s.Samples[2047] = 0x81;
  Redraw();
  EXPECT_EQ(host.Text(EReadout::Label22), "0");
  EXPECT_EQ(host.Text(EReadout::Label23), "2047");
  // Cursor 2 at 4096 is beyond the buffer, so the value shown is that of the last sample, set to
  // 0x81 above.
  EXPECT_EQ(host.Text(EReadout::Lab_C2Hex), "81");
  RedrawView(s, host, 900, 100);  // reversed: the single sample 900
  EXPECT_EQ(host.Text(EReadout::Label23), "900");
  PlaceCursor2(s, host, -5000, true);
  // The position text keeps the value as given, -5000 * 10 us, while the sample lookup is clamped
  // to the buffer.
  EXPECT_EQ(host.Text(EReadout::Lab_C2Pos), "-50000us");
  EXPECT_EQ(host.Text(EReadout::Lab_C2Bin), "00000000") << "sample 0";
  s.SampleTime = 2000000000;  // a product beyond 32 bits wraps instead of overflowing
  PlaceCursor1(s, host, 2047, false);
  // 2000000000 / 1000 * 2047 is 4094000000, which as a signed 32-bit number becomes -200967296.
  EXPECT_EQ(host.Text(EReadout::Lab_C1Pos),
            std::to_string(static_cast<std::int32_t>(2047LL * 2000000)) + "us");
}

TEST(Ornament, TwoGreyTracesWithTheirEndPointsLeftOut) {
  TRasterCanvas box(149, 10);
  const TRgb face{192, 192, 192};
  // A background other than black or grey lets the checks below tell untouched pixels from drawn
  // ones.
  box.SetBrush(face);
  box.FillRect(0, 0, 149, 10);
  PaintBox3Paint(box);
  for (auto [x, y] : {std::pair{0, 3}, {99, 3}, {100, 1}, {108, 0}, {147, 3}, {0, 6}, {121, 9}})
    EXPECT_EQ(box.At(x, y), kGrey) << x << "," << y;
  // Column 148 is the end point of both traces and keeps the background, while 147 at y 3 is still
  // grey.
  for (auto [x, y] : {std::pair{148, 3}, {148, 6}, {50, 4}, {101, 1}, {0, 0}})
    EXPECT_EQ(box.At(x, y), face) << x << "," << y;
}

}  // namespace
}  // namespace ruva::analyzer::view
