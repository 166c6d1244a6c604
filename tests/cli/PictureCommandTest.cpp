// ruva-cli picture: the decoder view of a capture file, without a display,
// as the window draws it; the view and cursors from the options; bad input.
#include <gtest/gtest.h>

#include "analyzer/decoders/BusWriter.h"
#include "analyzer/view/NativeTracks.h"
#include "analyzer/view/Picture.h"
#include "cli/CliFixture.h"
#include "cli/FileCommands.h"

namespace ruva::cli {
namespace {

using ruva::analyzer::TAnalyzerState;
using ruva::test::RunCli;
namespace view = ruva::analyzer::view;

// One short I2C message near the start, after which the clock is held low. The decoders find
// annotations for all four rows in it, which the row tests count on.
TAnalyzerState BusCapture() {
  ruva::analyzer::test::TI2cWriter bus(3);
  bus.Idle(30);
  bus.Start();
  bus.Frame(0xA0, false);
  bus.Frame(0x42, true);
  bus.Stop();
  bus.ClockLow(10);
  TAnalyzerState s = ruva::analyzer::test::StateWith(bus.Samples(), 0, 2047, 0, 10, 2);
  s.TriggerValue = 0xFF;
  s.TriggerMask = 0xFF;
  s.ClockDivider = 10;
  s.ClockRange = 2;
  s.PreTriggerCode = 7;
  s.PreTriggerOffset = 256;
  // The stored view covers all 2048 samples, so a picture made without --view shows the whole
  // message.
  s.ViewFirst = 0;
  s.ViewLast = 2047;
  s.TimeUnit = "us";
  return s;
}

class PictureCommand : public ::testing::Test {
 protected:
  ruva::test::TTempDir dir;
  // Initialised from dir, so it must be declared after it. Both are ready before the constructor
  // body writes the file.
  std::string file = dir.File("bus.DAT");
  PictureCommand() { dir.Write("bus.DAT", ruva::test::CaptureFileBytes(BusCapture())); }

  // The picture the window's drawing makes of the file as loaded, changed by `edit`.
  template <class Edit>
  std::string Expected(bool svg, Edit edit, bool all = false, int width = view::kPictureWidth) {
    // Reads the file back instead of using BusCapture() directly, so that both sides start from
    // exactly what the file format keeps. If the file does not load, std::get throws and the test
    // fails.
    auto loaded = LoadCaptureFile(file);
    TAnalyzerState s = std::get<TLoadedCapture>(loaded).state;
    // The edit stands for the command's options and has to come before the drawing, which takes
    // view and cursors from the state.
    edit(s);
    const view::TAnnotationModel m{view::I2cTrack(CaptureOf(s)), view::LcdTrack(CaptureOf(s))};
    return svg ? view::DecoderViewSvg(s, m, {1, all}, width)
               : view::DecoderViewPng(s, m, {1, all}, width).Value();
  }
};

// --names labels the traces, as it names the channels of every command; a
// name longer than the label column is cut there, at a character.
TEST_F(PictureCommand, NamesLabelTheTraces) {
  // Each \xC3\xA4 is one character of two bytes in UTF-8, so the name has 24 characters in 28
  // bytes. A cut between the two bytes would leave broken text.
  const std::string longName = "SDA_of_the_second_bu\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4";
  // Two names for eight channels: they replace CH0 and CH1, and the rest keep their default
  // labels.
  const auto r = RunCli(
      {"picture", file, "-o", dir.File("n.svg"), "--all-channels", "--names", "SCL," + longName});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = dir.Read("n.svg");
  EXPECT_NE(text.find(">SCL</text>"), std::string::npos);
  EXPECT_EQ(text.find(">CH0</text>"), std::string::npos);
  EXPECT_NE(text.find(">CH2</text>"), std::string::npos) << "unnamed channels keep CHn";
  // A picture widens its label column to the longest name: nothing is cut.
  EXPECT_NE(text.find(">" + longName + "</text>"), std::string::npos) << "the whole name";
  // Two channels may not share a name. That counts as a wrong option, status 2, and is refused
  // before the output file is made.
  EXPECT_EQ(RunCli({"picture", file, "-o", dir.File("m.svg"), "--names", "A,A"}).status, 2);
  EXPECT_FALSE(dir.Exists("m.svg"));
}

TEST_F(PictureCommand, DrawsTheDecoderViewOfTheFileAsPngOrSvg) {
  const auto r = RunCli({"picture", file, "-o", dir.File("out.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Compared byte for byte, so drawing and PNG encoding must give the same result each time for
  // the same state.
  EXPECT_EQ(dir.Read("out.png"), Expected(false, [](TAnalyzerState&) {}));

  // The upper-case ending shows that the format is chosen without regard to case; --output is the
  // long spelling of -o.
  const auto svg = RunCli({"picture", file, "--output", dir.File("out.SVG"), "--view", "20,300",
                           "--cursors", "40,90", "--all-channels", "--width", "800"});
  ASSERT_EQ(svg.status, 0) << svg.err;
  const std::string text = dir.Read("out.SVG");
  // Each line of the edit mirrors one option above: "--view 20,300" sets ViewFirst and ViewLast,
  // "--cursors 40,90" the two cursors. The last two arguments stand for --all-channels and
  // --width.
  EXPECT_EQ(text, Expected(
                      true,
                      [](TAnalyzerState& s) {
                        s.ViewFirst = 20;
                        s.ViewLast = 300;
                        s.Cursor1 = 40;
                        s.Cursor2 = 90;
                      },
                      true, 800));
  // Expected() uses the same drawing functions as the command, so a mistake in those would show on
  // both sides. These checks look for known text on their own.
  EXPECT_NE(text.find(">Address write: A0</text>"), std::string::npos);
  EXPECT_NE(text.find(">CH7</text>"), std::string::npos) << "all eight traces";
}

TEST_F(PictureCommand, RowsWithoutAnnotationsOnlyWhenAskedAndRowsLeftOut) {
  // Draws the capture with the extra options and returns the names of the rows whose labels are in
  // the SVG. The picture is overwritten by each call.
  auto rows = [&](const std::string& capture, std::vector<std::string> extra) {
    std::vector<std::string> args{"picture", capture, "-o", dir.File("rows.svg")};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string svg = dir.Read("rows.svg");
    std::vector<std::string> names;
    // The names are collected in this fixed order, not in the order of the picture, so the lists
    // compared below must keep it too.
    for (const char* name : {"I2C Bits", "I2C Frames", "LCD Nibbles", "LCD Bytes"})
      if (svg.find(std::string(">") + name + "</text>") != std::string::npos) names.push_back(name);
    return names;
  };
  const std::vector<std::string> all{"I2C Bits", "I2C Frames", "LCD Nibbles", "LCD Bytes"};
  // A quiet line: every row is empty, and shown only when asked.
  TAnalyzerState quiet = BusCapture();
  // With every channel constantly low there is no edge, and so nothing for either decoder to find.
  quiet.Samples.fill(0);
  dir.Write("quiet.DAT", ruva::test::CaptureFileBytes(quiet));
  EXPECT_TRUE(rows(dir.File("quiet.DAT"), {}).empty());
  EXPECT_EQ(rows(dir.File("quiet.DAT"), {"--all-rows"}), all);
  // Rows left out by their names, whatever they hold.
  EXPECT_EQ(rows(file, {}), all);
  // The option may be repeated, and each use leaves out one more row.
  EXPECT_EQ(rows(file, {"--hide-row", "I2C Bits", "--hide-row", "LCD Bytes"}),
            (std::vector<std::string>{"I2C Frames", "LCD Nibbles"}));
}

TEST_F(PictureCommand, RefusesBadInputAndWritesNothing) {
  // Samples are numbered 0 to 2047, so "0,2048" is one too far, and "300,20" has its ends the
  // wrong way round. Wrong arguments give status 2, a file that cannot be read gives 4.
  struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"picture", file}, 2, "picture needs -o OUT.png or -o OUT.svg"},
      {{"picture", file, "-o", dir.File("x.jpg")}, 2, "picture needs -o OUT.png or -o OUT.svg"},
      {{"picture", file, "-o", dir.File("x.png"), "--view", "300,20"}, 2, "--view takes"},
      {{"picture", file, "-o", dir.File("x.png"), "--view", "0,2048"}, 2, "--view takes"},
      {{"picture", file, "-o", dir.File("x.png"), "--cursors", "5"}, 2, "--cursors takes"},
      {{"picture", file, "-o", dir.File("x.png"), "--width", "10"}, 2, "--width takes"},
      {{"picture", file, file, "-o", dir.File("x.png")}, 2, "expected one capture file"},
      {{"picture", dir.File("none.DAT"), "-o", dir.File("x.png")}, 4, "none.DAT"},
  };
  for (const auto& c : cases) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Checked after every case, so a file left behind is reported with the case that wrote it.
    EXPECT_FALSE(dir.Exists("x.png"));
  }
  EXPECT_EQ(RunCli({"picture", "--help"}).status, 0);
}

}  // namespace
}  // namespace ruva::cli
