// Pictures of the decoder view: the PNG encoder read back with zlib, the SVG
// read back by a real SVG renderer, the annotation CSV, and the native
// decoders' tracks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "analyzer/decoders/BusWriter.h"
#include "analyzer/view/FakeViewHost.h"
#include "analyzer/view/NativeTracks.h"
#include "analyzer/view/Picture.h"
#include "analyzer/view/Png.h"
#include "analyzer/view/SvgCanvas.h"
#include "support/TempDir.h"

namespace ruva::analyzer::view {
namespace {

// Synthetic bus signals are written into a sample buffer, turned into decoder tracks and rendered,
// and the tests compare the result with values known from the signal. PNG output goes through a
// small chunk reader and must match the canvas pixel for pixel, while SVG output is searched for
// its text and then handed to an external renderer. The track tests tie box edges back to the raw
// samples, and the CSV test uses a hand-built model so that order, quoting and times can be worked
// out on paper.
std::uint32_t Be32(const std::string& b, std::size_t at) {
  // Each byte passes through uint8_t first because char may be signed: 0x89 would otherwise widen
  // to 0xFFFFFF89 and spoil the upper bytes.
  return (std::uint32_t{static_cast<std::uint8_t>(b[at])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(b[at + 1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(b[at + 2])} << 8) |
         std::uint32_t{static_cast<std::uint8_t>(b[at + 3])};
}

// Pixels run row by row from the top, as 0xAARRGGBB with full alpha, so they compare directly with
// a canvas's Bits().
struct TDecodedPng {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// A strict reader for what EncodePng writes: every chunk's CRC checked.
TDecodedPng DecodePng(const std::string& png) {
  TDecodedPng d;
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::string idat;
  std::vector<std::string> types;
  // Twelve bytes is the smallest chunk: length, type and CRC around no data. A 13-byte IHDR at
  // offset 8 therefore puts the next chunk at 8 + 12 + 13 = 33.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = Be32(png, at);
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    // The CRC covers the type and the data but not the length field, hence the start at +4 and the
    // four extra bytes.
    const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    EXPECT_EQ(Be32(png, at + 8 + length), crc) << type;
    types.push_back(type);
    if (type == "IHDR") {
      d.width = static_cast<int>(Be32(data, 0));
      d.height = static_cast<int>(Be32(data, 4));
      EXPECT_EQ(data.substr(8), std::string("\x08\x02\x00\x00\x00", 5));
    }
    // The data of all IDAT chunks forms one zlib stream, so it is joined before anything is
    // inflated.
    if (type == "IDAT") idat += data;
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // Each row starts with a filter byte, followed by three bytes a pixel: a width of 97 makes 292
  // bytes.
  const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(d.width);
  std::vector<Bytef> raw(rowBytes * d.height);
  // uncompress takes the buffer's capacity here and returns the size written, so the later
  // comparison also catches a stream that is too short.
  uLongf rawSize = raw.size();
  EXPECT_EQ(
      uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.data()), idat.size()),
      Z_OK);
  EXPECT_EQ(rawSize, raw.size());
  for (int y = 0; y < d.height; ++y) {
    const Bytef* row = raw.data() + rowBytes * y;
    // Only filter type 0 stores plain colour bytes; with another type the row would have to be
    // rebuilt from its neighbours first.
    EXPECT_EQ(row[0], 0) << "filter type";
    for (int x = 0; x < d.width; ++x)
      d.pixels.push_back(0xFF000000u | (std::uint32_t{row[1 + 3 * x]} << 16) |
                         (std::uint32_t{row[2 + 3 * x]} << 8) | row[3 + 3 * x]);
  }
  return d;
}

// Start, address 0xA0 (0x50, write), data 0x3F NACK, stop.
TAnalyzerState BusState() {
  test::TI2cWriter bus(2);
  bus.Idle(10);
  bus.Start();
  bus.Frame(0xA0, false);
  bus.Frame(0x3F, true);
  bus.Stop();
  bus.Idle(20);
  // SCL low to the end: a bus still high at the buffer's end is not read.
  TAnalyzerState s = testing::StateWithView(0, 2047);
  // The value 2 keeps bit 0 (SCL) low and bit 1 (SDA) high. The fill must come before the copy,
  // which overwrites the front with the written bus.
  s.Samples.fill(2);
  std::copy(bus.Samples().begin(), bus.Samples().end(), s.Samples.begin());
  return s;
}

TEST(Png, RoundTripsEveryPixelAndEdgeSize) {
  for (auto [w, h] : {std::pair(1, 1), std::pair(3, 2), std::pair(97, 31)}) {
    TRasterCanvas c(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The three channels follow different patterns, so swapped colours, rows or columns show
        // up. The casts wrap: x = 7 gives 259, stored as 3.
        c.SetBrush({static_cast<std::uint8_t>(x * 37), static_cast<std::uint8_t>(y * 91),
                    static_cast<std::uint8_t>(x ^ y)});
        c.FillRect(x, y, x + 1, y + 1);
      }
    const TDecodedPng d = DecodePng(EncodePng(c.Bits(), w, h).Value());
    ASSERT_EQ(d.width, w);
    ASSERT_EQ(d.height, h);
    EXPECT_EQ(d.pixels, std::vector<std::uint32_t>(c.Bits(), c.Bits() + w * h));
  }
}

TEST(Png, TheDecoderViewPictureIsItsCanvas) {
  const TAnalyzerState s = BusState();
  const TAnnotationModel m = {I2cTrack(CaptureOf(s)), LcdTrack(CaptureOf(s))};
  const TRasterCanvas c = DecoderViewPixels(s, m, {1, false}, 900);
  const TDecodedPng d = DecodePng(DecoderViewPng(s, m, {1, false}, 900).Value());
  ASSERT_EQ(d.width, 900);
  ASSERT_EQ(d.height, c.Height());
  EXPECT_EQ(d.pixels, std::vector<std::uint32_t>(c.Bits(), c.Bits() + c.Width() * c.Height()));
}

// Binary mode keeps PNG bytes intact. A file that cannot be opened reads as an empty string, which
// the size check on the rendered picture then catches.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Svg, KeepsTextAsTextAndAnSvgRendererReadsIt) {
  TAnalyzerState s = BusState();
  s.ViewFirst = 0;
  s.ViewLast = 120;
  TAnnotationModel m = {I2cTrack(CaptureOf(s))};
  auto& frames = m[0].rows[1].boxes;
  const TAnnotation odd{100, 119, 7, {"<&\"quoted\">", "<&>"}};
  // upper_bound keeps the row in ascending start order and places the new box after any that start
  // at the same sample.
  frames.insert(std::upper_bound(
                    frames.begin(), frames.end(), odd,
                    [](const TAnnotation& a, const TAnnotation& b) { return a.start < b.start; }),
                odd);
  const std::string svg = DecoderViewSvg(s, m, {1, false}, 1200);
  EXPECT_NE(svg.find(">Address write: A0</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Data write: 3F NACK</text>"), std::string::npos);
  EXPECT_NE(svg.find(">&lt;&amp;&quot;quoted&quot;&gt;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">I2C Frames</text>"), std::string::npos);

  ruva::test::TTempDir dir;
  const std::string in = dir.File("view.svg");
  const std::string out = dir.File("view.png");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the renderer opens it.
  std::ofstream(in, std::ios::binary) << svg;
  const std::string command =
      "rsvg-convert '" + in + "' -o '" + out + "' 2>'" + dir.File("err.txt") + "'";
  // A missing renderer also gives a non-zero result, so the test fails rather than skips, and the
  // message carries what was written to the error file.
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(dir.File("err.txt"));
  EXPECT_EQ(ReadAll(dir.File("err.txt")), "");
  const std::string png = ReadAll(out);
  // The width sits at bytes 16 to 19, after the 8-byte signature and the chunk's length and type;
  // the height ends at byte 23.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(Be32(png, 16), 1200u) << "the renderer took the picture's width";
}

TEST(NativeTracks, I2cBoxesCoverTheirBitsAndBytes) {
  const TAnalyzerState s = BusState();
  const TDecoderTrack t = I2cTrack(CaptureOf(s));
  ASSERT_EQ(t.rows.size(), 2u);
  const auto& bits = t.rows[0].boxes;
  const auto& frames = t.rows[1].boxes;
  // Two bytes of eight data bits and one acknowledge bit each make 18; start and stop have frames
  // but no bit boxes.
  ASSERT_EQ(bits.size(), 18u);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].texts, (std::vector<std::string>{"Start", "S"}));
  EXPECT_EQ(frames[1].texts, (std::vector<std::string>{"Address write: A0", "AW: A0", "A0"}));
  EXPECT_EQ(frames[2].texts, (std::vector<std::string>{"Data write: 3F NACK", "DW: 3F", "3F"}));
  EXPECT_EQ(frames[3].texts, (std::vector<std::string>{"Stop", "P"}));
  // A byte spans from its first bit to its acknowledge bit; bits follow each
  // other inside it, each over SCL-high samples that show its level on SDA.
  for (int f = 0; f < 2; ++f) {
    // Frame 0 is the start condition, so byte f is frame f + 1 and owns bits 9f to 9f + 8; for f =
    // 1 these are 9 to 17.
    const TAnnotation& byte = frames[static_cast<std::size_t>(f + 1)];
    EXPECT_EQ(byte.start, bits[9 * f].start);
    EXPECT_EQ(byte.end, bits[9 * f + 8].end);
    for (int k = 0; k < 9; ++k) {
      const TAnnotation& b = bits[static_cast<std::size_t>(9 * f + k)];
      EXPECT_TRUE(s.Samples[b.start] & 1) << "SCL high where the bit starts";
      EXPECT_FALSE(s.Samples[b.start - 1] & 1) << "SCL low just before";
      // The ninth box is the acknowledge bit, whose text is a word and not a level.
      if (k < 8) {
        EXPECT_EQ(b.texts[0], std::string(1, '0' + ((s.Samples[b.start] >> 1) & 1)));
      }
      if (k > 0) {
        EXPECT_GT(b.start, bits[static_cast<std::size_t>(9 * f + k - 1)].end);
      }
    }
  }
  EXPECT_EQ(bits[17].texts[0], "NACK");
  EXPECT_LT(frames[0].end, frames[1].start);
  EXPECT_GT(frames[3].start, frames[2].end);
}

TEST(NativeTracks, LcdBoxesSpanTheirStrobesAndBytesBothNibbles) {
  test::TLcdWriter bus(3);
  bus.Put(0, 5);
  bus.Byte(true, 'A');
  bus.Byte(false, 0x01);
  bus.Put(0, 5);
  TAnalyzerState s = testing::StateWithView(0, 2047);
  std::copy(bus.Samples().begin(), bus.Samples().end(), s.Samples.begin());
  const TDecoderTrack t = LcdTrack(CaptureOf(s));
  const auto& nibbles = t.rows[0].boxes;
  const auto& bytes = t.rows[1].boxes;
  // Two bytes of two nibbles each make four boxes; the Put calls around them add none.
  ASSERT_EQ(nibbles.size(), 4u);
  ASSERT_EQ(bytes.size(), 1u) << "control nibbles make no byte";
  for (const TAnnotation& n : nibbles) {
    // A box's end is its last sample, inclusive, so its length needs the + 1 and the sample after
    // it must have E low.
    EXPECT_EQ(n.end - n.start + 1, 3) << "the whole E-high run";
    EXPECT_FALSE(s.Samples[n.end + 1] & 1);
  }
  EXPECT_EQ(nibbles[0].texts, (std::vector<std::string>{"Write DATA 0x4", "WD 4", "4"}));
  EXPECT_EQ(nibbles[2].texts, (std::vector<std::string>{"Write CTRL 0x0", "WC 0", "0"}));
  EXPECT_EQ(bytes[0].start, nibbles[0].start);
  EXPECT_EQ(bytes[0].end, nibbles[1].end);
  EXPECT_EQ(bytes[0].texts, (std::vector<std::string>{"Data 0x41 'A'", "'A'", "41"}));
}

TEST(AnnotationCsv, EveryAnnotationInStartOrderWithQuoting) {
  TAnalyzerState s = testing::StateWithView(0, 2047);
  s.SampleTime = 2;
  const TAnnotationModel m = {{"A", {0}, {{"r1", {{5, 6, 0, {"x,y"}}, {700, 710, 0, {"z"}}}}}},
                              {"B", {1}, {{"r2", {{1, 2, 0, {"say \"hi\""}}}}}}};
  const std::string header = "start sample,end sample,start s,end s,decoder,row,text\n";
  // Rows are merged across decoders by start sample. Ends are inclusive, so the end time is that
  // of the next sample: at 2 µs a sample, 700 to 710 ends at 711 * 2 = 1422 µs. A field with a
  // comma or a quote is quoted and its inner quotes doubled, while z stays bare.
  EXPECT_EQ(AnnotationCsv(s, m), header +
                                     "1,2,0.000002,0.000006,B,r2,\"say \"\"hi\"\"\"\n"
                                     "5,6,0.000010,0.000014,A,r1,\"x,y\"\n"
                                     "700,710,0.001400,0.001422,A,r1,z\n");
  // Only the annotations given, in their order: what a filtered table shows.
  const std::vector<TAnnotationRef> some = {{0, 0, 1}, {1, 0, 0}};
  EXPECT_EQ(AnnotationCsv(s, m, some), header + "700,710,0.001400,0.001422,A,r1,z\n" +
                                           "1,2,0.000002,0.000006,B,r2,\"say \"\"hi\"\"\"\n");
  s.SourceMode = 1;  // external clock: no time
  EXPECT_EQ(AnnotationCsv(s, m).substr(header.size(), 11), "1,2,,,B,r2,");
  // Seconds stay exact past the float's digits.
  s.SourceMode = 0;
  s.SampleTime = 1000000;
  // The time is 2,047,000,000 µs. Floats of that size are 128 apart and miss this value, so
  // microseconds held in a float would spoil the last digits.
  EXPECT_EQ(SecondsText(s, 2047), "2047.000000");
}

}  // namespace
}  // namespace ruva::analyzer::view
