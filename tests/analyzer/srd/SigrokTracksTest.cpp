// The library's annotations as decoder-view tracks, and ruva-cli picture -P.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analyzer/srd/RaisingDecoder.h"
#include "analyzer/srd/Signals.h"
#include "analyzer/srd/SigrokTracks.h"
#include "analyzer/view/Picture.h"
#include "cli/CliFixture.h"

namespace ruva::analyzer::srd {
namespace {

using namespace ruva::analyzer::test;

// Checks SigrokTracks against a direct Decode of the same capture, then the same path through the
// command line. Captures are synthesised in memory. The direct decode supplies the expected boxes
// and instance names, so the tests compare two results instead of a long fixed table, with the
// decoded bytes pinned as hex text. Failures are expected as an error string from the function and
// as an exit status from the command. The stack here reads its rx line from channel 2, so captures
// used with it must carry their signal there.
const TStack kUart = {{"uart", {{"baudrate", std::int64_t{9600}}}, {{"rx", 2}}}};

TEST(SigrokTracks, OneTrackPerDecoderWithItsRowsAndTheLibrarysAnnotations) {
  const TAnalyzerState s = UartCapture("Hi!", 3, 2);
  const TSigrokTracks t = SigrokTracks(CaptureOf(s), std::vector<TStack>{kUart});
  ASSERT_EQ(t.error, "");
  ASSERT_EQ(t.tracks.size(), 1u);
  const view::TDecoderTrack& uart = t.tracks[0];
  EXPECT_EQ(uart.name, "uart-1");
  EXPECT_EQ(uart.channels, std::vector<int>{2});
  // Every annotation of the library, in the row it names, its end inclusive.
  const TDecodeResult direct =
      Decode(std::vector<TStack>{kUart}, CaptureInput(CaptureOf(s), ruva::analyzer::kWholeBuffer));
  ASSERT_TRUE(direct.Ok());
  const auto info = Describe("uart").Value();
  // Rows without boxes are kept too, so a row number from the decoder's description can index the
  // track's rows directly, as the loop below does.
  ASSERT_EQ(uart.rows.size(), info.rows.size());
  std::size_t boxes = 0;
  for (const auto& r : uart.rows) boxes += r.boxes.size();
  // Equal totals complement the search below: that one finds each expected box, this one rules out
  // extra boxes.
  EXPECT_EQ(boxes, direct.annotations.size());
  std::vector<std::string> data;
  for (const TAnnotation& a : direct.annotations) {
    // A negative row means the annotation names none itself; its row is then looked up from its
    // class.
    const int row = a.row >= 0 ? a.row : info.RowOfClass(a.annotationClass);
    ASSERT_GE(row, 0);
    const auto& in = uart.rows[static_cast<std::size_t>(row)].boxes;
    // The library's end is exclusive and the view's is inclusive, so an annotation from 100 to 110
    // becomes a box from 100 to 109.
    const view::TAnnotation want{static_cast<int>(a.start), static_cast<int>(a.end) - 1,
                                 a.annotationClass, a.texts};
    EXPECT_NE(std::find(in.begin(), in.end(), want), in.end()) << a.texts.at(0);
    if (a.annotationClass == 0) data.push_back(a.texts.at(0));
  }
  // The bytes of "Hi!" in hex, in the order they were sent.
  EXPECT_EQ(data, (std::vector<std::string>{"48", "69", "21"}));
  for (const auto& r : uart.rows)
    EXPECT_TRUE(std::is_sorted(r.boxes.begin(), r.boxes.end(),
                               [](const auto& a, const auto& b) { return a.start < b.start; }));
}

// The upper decoder is given no channels of its own, so its track must take over 0 and 1 from the
// i2c decoder beneath it.
TEST(SigrokTracks, AStackGivesATrackPerDecoderOnTheChannelsOfItsBase) {
  const TAnalyzerState s = CaptureOf(EepromSamples(), 3);
  const TStack stack = {{"i2c", {}, {{"scl", 0}, {"sda", 1}}}, {"eeprom24xx", {}, {}}};
  const TSigrokTracks t = SigrokTracks(CaptureOf(s), std::vector<TStack>{stack});
  ASSERT_EQ(t.error, "");
  ASSERT_EQ(t.tracks.size(), 2u);
  EXPECT_EQ(t.tracks[0].name, "i2c-1");
  EXPECT_EQ(t.tracks[1].name, "eeprom24xx-1");
  EXPECT_EQ(t.tracks[1].channels, (std::vector<int>{0, 1}));
  std::size_t stacked = 0;
  for (const auto& r : t.tracks[1].rows) stacked += r.boxes.size();
  EXPECT_GT(stacked, 0u);
}

TEST(SigrokTracks, TwoStacksOfOneDecoderTakeTheInstancesTheDecodeMade) {
  // "Hi" on CH2, "ok" on CH5: one uart stack each.
  TLineWriter a(2, 10), b(5, 10);
  a.Hold(true, 200);
  b.Hold(true, 200);
  for (char c : std::string("Hi")) a.UartByte(static_cast<std::uint8_t>(c), 9600);
  for (char c : std::string("ok")) b.UartByte(static_cast<std::uint8_t>(c), 9600);
  // All ones keeps both lines high, the idle level of a UART, wherever no byte is being sent.
  std::vector<std::uint8_t> samples(kSampleCount, 0xFF);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The two writers may produce different lengths; past its end a line reads as idle, not as a
    // start bit.
    const std::uint8_t x = i < a.Samples().size() ? a.Samples()[i] : 0xFF;
    const std::uint8_t y = i < b.Samples().size() ? b.Samples()[i] : 0xFF;
    // Takes bit 2 from the first line and bit 5 from the second. 0xDB sets the other six bits, so
    // the unused channels stay high.
    samples[i] = static_cast<std::uint8_t>((x & 0x04) | (y & 0x20) | 0xDB);
  }
  const TAnalyzerState s = CaptureOf(samples, 3);
  const TStack second = {{"uart", {{"baudrate", std::int64_t{9600}}}, {{"rx", 5}}}};
  const std::vector<TStack> stacks{kUart, second};
  const TDecodeResult direct =
      Decode(stacks, CaptureInput(CaptureOf(s), ruva::analyzer::kWholeBuffer));
  ASSERT_TRUE(direct.Ok()) << direct.error;
  ASSERT_EQ(direct.instances.size(), 2u);
  ASSERT_EQ(direct.instances[0].size(), 1u);
  ASSERT_EQ(direct.instances[1].size(), 1u);
  // Both stacks run the same decoder, so only distinct instance names can tell their annotations
  // apart.
  EXPECT_NE(direct.instances[0][0], direct.instances[1][0]);

  const TSigrokTracks t = SigrokTracks(CaptureOf(s), stacks);
  ASSERT_EQ(t.error, "");
  ASSERT_EQ(t.tracks.size(), 2u);
  EXPECT_EQ(t.tracks[0].name, direct.instances[0][0]);
  EXPECT_EQ(t.tracks[1].name, direct.instances[1][0]);
  EXPECT_EQ(t.tracks[0].channels, std::vector<int>{2});
  EXPECT_EQ(t.tracks[1].channels, std::vector<int>{5});
  // Each track holds its own line's bytes, none of the other's.
  auto data = [](const view::TDecoderTrack& track) {
    // Gathers the class 0 texts row by row, which keeps the order of the bytes as long as they
    // share one row.
    std::vector<std::string> out;
    for (const auto& r : track.rows)
      for (const auto& box : r.boxes)
        if (box.annotationClass == 0) out.push_back(box.texts.at(0));
    return out;
  };
  EXPECT_EQ(data(t.tracks[0]), (std::vector<std::string>{"48", "69"}));
  EXPECT_EQ(data(t.tracks[1]), (std::vector<std::string>{"6F", "6B"}));
}

TEST(SigrokTracks, FailuresComeBackAsTheirMessage) {
  const TAnalyzerState s = UartCapture("x", 3, 2);
  const TSigrokTracks unknown =
      SigrokTracks(CaptureOf(s), std::vector<TStack>{{{"no_such_decoder", {}, {}}}});
  EXPECT_NE(unknown.error, "");
  EXPECT_TRUE(unknown.tracks.empty());
  // This decoder exists but fails, unlike the unknown name above; the error must come back without
  // spoiling the decode that follows.
  const TSigrokTracks raising = SigrokTracks(
      CaptureOf(s), std::vector<TStack>{{{ruva::test::kRaisingDecoderId, {}, {{"d", 2}}}}});
  EXPECT_NE(raising.error, "");
  // And the library still works afterwards.
  EXPECT_EQ(SigrokTracks(CaptureOf(s), std::vector<TStack>{kUart}).error, "");
}

// A file that can't be opened gives an empty string, so the searches for expected text then fail.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PictureCommand, DrawsTheDecodersOfMinusP) {
  ruva::test::TTempDir dir;
  TAnalyzerState s = UartCapture("Hi!", 3, 2);
  s.ViewLast = 600;
  dir.Write("uart.DAT", ruva::test::CaptureFileBytes(s));
  const auto r = ruva::test::RunCli({"picture", dir.File("uart.DAT"), "-o", dir.File("u.svg"), "-P",
                                     "uart:rx=CH2:baudrate=9600"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = ReadAll(dir.File("u.svg"));
  EXPECT_NE(svg.find(">48</text>"), std::string::npos);
  EXPECT_NE(svg.find(">uart-1 "), std::string::npos) << "its rows named";
  EXPECT_EQ(svg.find(">I2C "), std::string::npos) << "only the decoders asked for";

  // Status 2 stands for a request that can't be met, an unknown decoder or a bad channel value; 5
  // for a decoder that fails.
  for (const auto& [p, status] : {std::pair("no_such_decoder", 2), std::pair("uart:rx=9", 2),
                                  std::pair("ruva_raises:d=2", 5)}) {
    // Both cases with status 2 share the name bad-2.png, which works because neither may leave a
    // file behind.
    const std::string out = dir.File(std::string("bad-") + std::to_string(status) + ".png");
    const auto bad = ruva::test::RunCli({"picture", dir.File("uart.DAT"), "-o", out, "-P", p});
    EXPECT_EQ(bad.status, status) << p;
    EXPECT_NE(bad.err, "") << p;
    EXPECT_FALSE(std::ifstream(out).good()) << p;
  }
}

}  // namespace
}  // namespace ruva::analyzer::srd
