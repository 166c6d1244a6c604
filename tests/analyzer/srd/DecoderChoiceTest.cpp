// The window's decoder choice file and the report of a decode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/srd/DecoderLines.h"
#include "analyzer/srd/RaisingDecoder.h"
#include "analyzer/srd/Signals.h"
#include "analyzer/view/DecoderView.h"
#include "support/TempDir.h"

namespace ruva::analyzer::srd {
namespace {

using namespace ruva::analyzer::test;

// Carries one option of each type through the file: a whole number, a fraction and a text. The
// second decoder has no options and no channels, so the empty lists are covered too.
TEST(DecoderChoice, SurvivesTheFileWithTypedOptions) {
  TDecoderChoice c = ChoiceOf(
      {{{"uart",
         {{"baudrate", std::int64_t{31250}}, {"stop_bits", 1.5}, {"parity", std::string("odd")}},
         {{"rx", 3}}},
        {"midi", {}, {}}}});
  c.shown = {{"midi", "text-verbose"}};
  ruva::test::TTempDir dir;
  const std::string path = dir.File(kChoiceFileName);
  const TStatus written = WriteChoiceFile(path, c);
  ASSERT_TRUE(written.Ok()) << written.Error();
  const auto back = ReadChoiceFile(path).Value();
  EXPECT_EQ(ChoiceText(back), ChoiceText(c));
  // Equal texts do not show what type the value has in memory. Comparing with TOptionValue(1.5)
  // fails if the fraction came back as the text "1.5".
  EXPECT_EQ(back.stacks[0].decoders[0].setup.options[1].second, TOptionValue(1.5));
  EXPECT_EQ(back.shown, c.shown);
  // A file that does not exist reads as an empty choice and not as an error. This differs from a
  // damaged file, which has to be refused.
  EXPECT_TRUE(ReadChoiceFile(dir.File("none")).Value().stacks.empty());
  // Every text here breaks a rule of the format. A channel or option line needs a decoder line
  // above it in the same stack, channel 9 lies beyond CH0 to CH7, "fast" does not fit the type
  // letter i, and q is no type letter. 9223372036854775808 is one more than a signed 64-bit
  // integer holds, and 1e999 is more than a double holds.
  for (const char* bad :
       {"decoder", "channel rx 0", "decoder uart\nchannel rx 9",
        "decoder uart\noption baudrate i fast", "decoder uart\noption x q 1", "colour red",
        "stack on", "stack off now", "decoder uart of", "decoder uart off now",
        "stack\nchannel rx 0",
        // Past the integer's range, or a number's: refused, not clamped.
        "decoder uart\noption baudrate i 9223372036854775808",
        "decoder uart\noption baudrate i -99999999999999999999", "decoder uart\noption s d 1e999"})
    EXPECT_TRUE(!ParseChoice(bad).Ok()) << bad;
}

// A file of one stack, as it was written before there could be several.
TEST(DecoderChoice, ReadsTheOneStackFileAsItWas) {
  // With no "stack" line the first decoder line opens the stack itself, and the second goes on top
  // of it. Channel and option lines belong to the decoder line above them, so addr_counter lands
  // on eeprom24xx and not on i2c.
  const auto c =
      ParseChoice(
          "decoder i2c\nchannel scl 0\nchannel sda 1\ndecoder eeprom24xx\noption addr_counter i 0\n"
          "show eeprom24xx warnings\n")
          .Value();
  ASSERT_EQ(c.stacks.size(), 1u);
  ASSERT_EQ(c.stacks[0].decoders.size(), 2u);
  // A line without the word "off" means switched on, which is how a file that has no switches
  // still decodes whole.
  EXPECT_TRUE(c.stacks[0].on && c.stacks[0].decoders[1].on);
  EXPECT_EQ(c.stacks[0].decoders[0].setup.channels,
            (std::vector<std::pair<std::string, int>>{{"scl", 0}, {"sda", 1}}));
  EXPECT_EQ(c.stacks[0].decoders[1].setup.options.at(0).second, TOptionValue(std::int64_t{0}));
  EXPECT_EQ(c.shown, (std::vector<TShownRow>{{"eeprom24xx", "warnings"}}));
}

// Stacks of any depth, the same decoder twice, and switches on stacks and decoders.
TEST(DecoderChoice, KeepsManyStacksAndWhatIsSwitchedOff) {
  TDecoderChoice c = ChoiceOf({{{"uart", {{"baudrate", std::int64_t{9600}}}, {{"rx", 2}}}},
                               {{"uart", {{"baudrate", std::int64_t{115200}}}, {{"rx", 5}}}},
                               {{"i2c", {}, {{"scl", 0}, {"sda", 1}}},
                                {"eeprom24xx", {{"addr_counter", std::int64_t{1}}}, {}},
                                {"ddc", {}, {}}}});
  // Two kinds of switch are set: a whole stack, and the middle decoder of three. The ddc above
  // that decoder keeps its own switch on, so the file must store each switch and not the result of
  // combining them.
  c.stacks[1].on = false;
  c.stacks[2].decoders[1].on = false;
  const auto back = ParseChoice(ChoiceText(c)).Value();
  EXPECT_EQ(ChoiceText(back), ChoiceText(c));
  ASSERT_EQ(back.stacks.size(), 3u);
  EXPECT_FALSE(back.stacks[1].on);
  EXPECT_FALSE(back.stacks[2].decoders[1].on);
  // The decoder above a switched-off one is still on in the choice. Leaving it out is the work of
  // Active(), so switching the lower one on again brings both back.
  EXPECT_TRUE(back.stacks[2].decoders[2].on);
  EXPECT_EQ(back.stacks[2].decoders[1].setup.options.at(0).second, TOptionValue(std::int64_t{1}));
  // Decoded: the first stack whole, the second not at all, the third below the switched-off one.
  const std::vector<TStack> active = back.Active();
  // Active() leaves out what is off, so its indexes are not those of the choice: active[1] comes
  // from stacks[2]. That stack is cut at its first switched-off decoder, which keeps i2c and drops
  // both eeprom24xx and ddc.
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0].at(0).channels.at(0).second, 2);
  ASSERT_EQ(active[1].size(), 1u);
  EXPECT_EQ(active[1][0].id, "i2c");
  // A stack whose first decoder is off gives nothing to decode; so does an empty choice.
  c.stacks[0].decoders[0].on = false;
  // The middle stack is still off from above, so with the lowest decoders of the other two off as
  // well, none of the three has anything left.
  c.stacks[2].decoders[0].on = false;
  EXPECT_TRUE(c.Active().empty());
  const auto empty = ParseChoice(ChoiceText(TDecoderChoice{})).Value();
  EXPECT_TRUE(empty.stacks.empty());
  EXPECT_TRUE(empty.Active().empty());
}

// The checks before the library runs, on what would be decoded only.
TEST(DecoderChoice, ChecksSayInPlainWordsWhatTheLibraryWouldFailOn) {
  const auto catalogue = Catalogue().Value();
  struct TCase {
    const char* name;
    std::vector<TStack> stacks;
    std::optional<std::uint64_t> rate;
    std::vector<std::string> problems;  // "stack level field: message", "(warning)" at the end
  };
  // The numbers in front of a problem count from 0, while the message counts stacks from 1 and
  // names the stack only when there are several. At 100000 Hz the limit for a bit rate is 50000:
  // 115200 gives a warning and exactly 50000 passes. An absent rate stands for a capture without
  // sample time, which stops uart but not i2c.
  const TCase cases[] = {
      {"sound", {{{"i2c", {}, {{"scl", 0}, {"sda", 1}}}, {"eeprom24xx", {}, {}}}}, 100000, {}},
      {"required channel",
       {{{"i2c", {}, {{"scl", 0}}}}},
       100000,
       {"0 0 channel sda: Channel SDA of i2c is not mapped: choose the capture channel it reads."}},
      {"no channel of a decoder with optional ones only",
       {{{"uart", {{"baudrate", std::int64_t{9600}}}, {}}}},
       100000,
       {"0 0 channel rx: Decoder uart reads no channel: map RX or TX to a capture channel."}},
      {"a rate and a size of 0, named by their labels and stacks",
       {{{"uart", {{"baudrate", std::int64_t{0}}}, {{"rx", 0}}}},
        {{"spi", {{"wordsize", std::int64_t{-1}}}, {{"clk", 1}}}}},
       100000,
       {"0 0 option baudrate: Baud rate of uart in stack 1 must be above 0.",
        "1 0 option wordsize: Word size of spi in stack 2 must be above 0."}},
      {"parallel's word size 0 means as many as mapped",
       {{{"parallel", {{"wordsize", std::int64_t{0}}}, {{"d0", 0}}}}},
       100000,
       {}},
      {"no sample time",
       {{{"uart", {{"baudrate", std::int64_t{9600}}}, {{"rx", 0}}}},
        {{"i2c", {}, {{"scl", 0}, {"sda", 1}}}}},
       std::nullopt,
       {"0 0 : Decoder uart in stack 1 measures time, and this capture has no sample time: under "
        "an "
        "external clock or in STATE mode a sample has no time. Capture with an internal clock to "
        "decode it."}},
      {"a bit rate above half the sample rate",
       {{{"uart", {{"baudrate", std::int64_t{115200}}}, {{"rx", 0}}}}},
       100000,
       {"0 0 option baudrate: Baud rate of uart: 115200 bit/s is above half the sample rate "
        "(100000 "
        "Hz): the capture cannot resolve it. Choose a faster clock or check the rate. (warning)"}},
      {"half the sample rate is resolved",
       {{{"uart", {{"baudrate", std::int64_t{50000}}}, {{"rx", 0}}}}},
       100000,
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    // Each problem becomes one string, so a single comparison covers the number of problems, their
    // order, the field and the warning flag. A sound choice must give an empty list.
    for (const TChoiceProblem& p : CheckChoice(ChoiceOf(c.stacks), catalogue, c.rate))
      got.push_back(std::to_string(p.stack) + " " + std::to_string(p.level) + " " + p.field + ": " +
                    p.message + (p.warning ? " (warning)" : ""));
    EXPECT_EQ(got, c.problems);
  }
  // What is switched off is not checked: it is not decoded.
  TDecoderChoice off = ChoiceOf({{{"i2c", {}, {}}}, {{"uart", {}, {{"rx", 0}}}, {"midi", {}, {}}}});
  // This i2c maps neither of its channels, which would be two problems if it were checked. The
  // uart in the other stack stays on and has none, so an empty answer shows that the first stack
  // was passed over.
  off.stacks[0].on = false;
  EXPECT_TRUE(CheckChoice(off, catalogue, 100000).empty());
  off.stacks[0].on = true;
  // Switching off the lowest decoder has to silence the check just as switching off the stack
  // does, since both leave nothing of that stack to decode.
  off.stacks[0].decoders[0].on = false;
  EXPECT_TRUE(CheckChoice(off, catalogue, 100000).empty());
  // The library's message for a decoder that measures time, put plainly.
  EXPECT_EQ(
      PlainDecodeError(": : Cannot decode without samplerate."),
      "The decoder measures time, and this capture has no sample time: under an external clock "
      "or in STATE mode a sample has no time. Capture with an internal clock to decode it.");
  // A message that is not the known one passes through unchanged, so the library's own words are
  // not lost.
  EXPECT_EQ(PlainDecodeError("uart-1: something else"), "uart-1: something else");
}

TEST(DecoderChoice, NamesTheChannelsTheDecodersRead) {
  TDecoderChoice c = ChoiceOf({{{"uart", {}, {{"rx", 2}, {"tx", 5}}}},
                               {{"i2c", {}, {{"scl", 0}, {"sda", 2}}}},
                               {{"spi", {}, {{"clk", 7}}}}});
  // The first stack that maps a channel names it.
  EXPECT_EQ(ChannelNamesOfChoice(c),
            (std::array<std::string, 8>{"scl", "", "rx", "", "", "tx", "", "clk"}));
  // Channel 2 is mapped twice, as rx by the first stack and as sda by the second. With the first
  // stack off the name falls to sda, while tx and clk disappear with the decoders that mapped
  // them.
  c.stacks[0].on = false;
  c.stacks[2].decoders[0].on = false;
  EXPECT_EQ(ChannelNamesOfChoice(c),
            (std::array<std::string, 8>{"scl", "", "sda", "", "", "", "", ""}));
  // The array is indexed by capture channel and an empty string means no name, so an empty choice
  // gives eight empty strings.
  EXPECT_EQ(ChannelNamesOfChoice({}), (std::array<std::string, 8>{}));
  // A name is given once: the second uart's rx stays unnamed.
  EXPECT_EQ(
      ChannelNamesOfChoice(ChoiceOf({{{"uart", {}, {{"rx", 2}}}}, {{"uart", {}, {{"rx", 5}}}}})),
      (std::array<std::string, 8>{"", "", "rx", "", "", "", "", ""}));
}

TEST(DecoderChoice, TheReportHoldsTheShownRowsWithSampleAndTime) {
  // Clock row 3 takes a sample every 10 us, which gives the times below: sample 23 is at 230 us
  // and sample 95 at 950 us.
  TAnalyzerState s = CaptureOf(EepromSamples(), 3);
  TDecoderChoice c = ChoiceOf({{{"i2c", {}, {{"scl", 0}, {"sda", 1}}}}});
  c.shown = {{"i2c", "addr-data"}};
  const auto lines = DecoderReportLines(CaptureOf(s), CursorRange(s), c).Value();
  // The indexes below need six lines. Stopping here keeps a short report from being read past its
  // end.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "* Protocol decoder: i2c");
  EXPECT_EQ(lines[1], "* Samples 0 to 2047");
  // Three lines come before the first annotation, so it stands at index 3. An annotation line is
  // two blanks, the sample, a tab, the time, a tab and the text.
  EXPECT_EQ(lines[3], "  23\t230 us\ti2c-1: Start");
  EXPECT_EQ(lines[4], "  32\t320 us\ti2c-1: Address write: 50");
  EXPECT_EQ(lines[5], "  95\t950 us\ti2c-1: Write");
  EXPECT_EQ(lines.back(), "* END");
  // The last three characters are compared, since a bit's line would end in ": 0" or ": 1". The
  // min keeps the start position from wrapping below zero on a line shorter than three characters.
  for (const std::string& l : lines)  // the bits row is not shown
    EXPECT_TRUE(l.substr(l.size() - std::min<std::size_t>(l.size(), 3)) != ": 0" &&
                l.substr(l.size() - std::min<std::size_t>(l.size(), 3)) != ": 1")
        << l;
  s.SourceMode = 5;  // STATE: i2c needs no rate, the lines carry no time
  const auto state = DecoderReportLines(CaptureOf(s), CursorRange(s), c).Value();
  EXPECT_EQ(state[1], "* Samples 0 to 2047, no sample clock (external clock or STATE)");
  // Without a sample clock the time goes together with its tab, so the line has one tab where the
  // timed form has two. The sample number stays the same.
  EXPECT_EQ(state[4], "  32\ti2c-1: Address write: 50");
}

// The report pane's lines are the condition's lines with sample and time in
// front: one rule, so that a regex means the same in both.
TEST(DecoderLines, AreTheReportsLinesWithoutSampleAndTime) {
  const TAnalyzerState s = CaptureOf(EepromSamples(), 3);
  TDecoderChoice c;
  c = ChoiceOf({{{"i2c", {}, {{"scl", 0}, {"sda", 1}}}}});
  c.shown = {{"i2c", "addr-data"}};
  const auto report = DecoderReportLines(CaptureOf(s), CursorRange(s), c).Value();
  // DecodeLines takes the active stacks and the shown rows separately, while the report takes the
  // whole choice. Passing c.Active() gives both the same work.
  const auto lines = DecodeLines(CaptureOf(s), CursorRange(s), c.Active(), c.shown);
  ASSERT_TRUE(lines) << lines.Error();
  // The report has five lines more: three before the annotations and two after them. This is why
  // report[i + 3] belongs to line i in the loop.
  ASSERT_EQ(report.size(), lines.Value().size() + 5);  // header, blank, blank, END
  for (std::size_t i = 0; i < lines.Value().size(); ++i) {
    const TDecoderLine& l = lines.Value()[i];
    const std::string& r = report[i + 3];
    EXPECT_EQ(r, "  " + std::to_string(l.start) + "\t" +
                     view::SampleTimeText(s, static_cast<long long>(l.start)) + "\t" + l.text);
    // The index is unsigned, so i - 1 at the first line would wrap to a huge number.
    if (i > 0) {
      EXPECT_LE(lines.Value()[i - 1].start, l.start) << "in time order";
    }
  }
  EXPECT_EQ(lines.Value()[1].text, "i2c-1: Address write: 50");
}

TEST(DecoderLines, SortByStartKeepingTheLibrarysOrderWithinASample) {
  std::vector<TAnnotation> a{{40, 49, "uart-1", "uart", 0, 0, {"41", "A"}},
                             {10, 39, "uart-1", "uart", 1, 1, {"Start bit", "S"}},
                             {40, 45, "uart-1", "uart", 2, 1, {}},
                             {10, 12, "uart-2", "uart", 0, 0, {"42"}}};
  // The starts come in as 40, 10, 40, 10 and must leave as 10, 10, 40, 40 with ties in their old
  // order. The ends play no part: 10 to 39 stays before 10 to 12. The first text of an annotation
  // is the one used, and an annotation with none gives its name, a colon and nothing more.
  const auto lines = DecoderLines(a);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (TDecoderLine{10, "uart-1: Start bit"}));
  EXPECT_EQ(lines[1], (TDecoderLine{10, "uart-2: 42"}));
  EXPECT_EQ(lines[2], (TDecoderLine{40, "uart-1: 41"}));
  EXPECT_EQ(lines[3], (TDecoderLine{40, "uart-1: "}));
  EXPECT_EQ(LineTexts(lines).front(), "uart-1: Start bit");
}

TEST(DecoderLines, AFailingDecodeIsAnErrorNotLines) {
  const TAnalyzerState s = CaptureOf(EepromSamples(), 3);
  // A pointer and a count pass this single stack on its own, without building a choice around it.
  const TStack raising{{ruva::test::kRaisingDecoderId, {}, {{"d", 1}}}};
  const auto lines = DecodeLines(CaptureOf(s), ruva::analyzer::kWholeBuffer, {&raising, 1}, {});
  ASSERT_FALSE(lines);
  EXPECT_NE(lines.Error().find("broken on purpose"), std::string::npos) << lines.Error();
  // A baud rate of 0 is refused by CheckChoice, but DecodeLines is called here without it. The
  // decoder then really divides by zero, and its error has to come back as the result.
  const TStack zero{{"uart", {{"baudrate", std::int64_t{0}}}, {{"rx", 0}}}};
  const auto divided = DecodeLines(CaptureOf(s), ruva::analyzer::kWholeBuffer, {&zero, 1}, {});
  ASSERT_FALSE(divided);
  EXPECT_NE(divided.Error().find("ZeroDivisionError"), std::string::npos) << divided.Error();
}

// At 16 ms a sample the rate is 62.5 Hz: times come from the sample time
// itself, as the decoder view shows them, not from a rounded rate.
TEST(DecoderChoice, TheReportsTimesAreTheViewsAtEveryClock) {
  TDecoderChoice c;
  c = ChoiceOf({{{"i2c", {}, {{"scl", 0}, {"sda", 1}}}}});
  // The loop uses several clock rows because a time worked out from a rounded rate could still
  // agree at one of them.
  for (std::uint8_t clock : {1, 3, 9, 13}) {
    const TAnalyzerState s = CaptureOf(EepromSamples(), clock);
    const auto report = DecoderReportLines(CaptureOf(s), CursorRange(s), c).Value();
    // Five lines are always there, so a sixth means there is at least one annotation and report[3]
    // is it.
    ASSERT_GT(report.size(), 5u);
    const std::string& line = report[3];
    const auto tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
    ASSERT_NE(tab2, std::string::npos) << line;
    // The sample lies between the two leading blanks and the first tab, hence the start at 2 and
    // the length tab - 2.
    const long long sample = std::stoll(line.substr(2, tab - 2));
    EXPECT_EQ(line.substr(tab + 1, tab2 - tab - 1), view::SampleTimeText(s, sample)) << int(clock);
    if (clock == 13) {
      // 32 samples of 16 ms are 512 ms. A rate rounded from 62.5 to 62 Hz would give about 516.1
      // ms, and one rounded to 63 Hz about 507.9 ms.
      EXPECT_EQ(view::SampleTimeText(s, 32), "512.000 ms");
    }
  }
}

// A damaged or planted RUVA.DEC gives a message naming it, at once.
TEST(DecoderChoice, OnlyASmallRegularFileIsRead) {
  ruva::test::TTempDir dir;
  const std::string huge = dir.File("HUGE.DEC");
  {
    // The stream has its own block so that it is flushed and closed before the file is read. It
    // writes 20 pieces of 1 MiB without a line break.
    std::ofstream out(huge, std::ios::binary);
    const std::string line(1 << 20, 'x');
    for (int i = 0; i < 20; ++i) out << line;
  }
  const std::string zero = dir.File("ZERO.DEC");
  // Reading /dev/zero never comes to an end, so a reader that follows the link and waits for the
  // end of the file would hang.
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  const std::string fifo = dir.File("FIFO.DEC");
  // Opening a pipe for reading normally waits until someone opens it for writing, and here nobody
  // does. The kind of file has to be known before such an open.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {huge, zero, fifo, dir.Path()}) {
    const auto choice = ReadChoiceFile(path);
    ASSERT_FALSE(choice.Ok()) << path;
    EXPECT_NE(choice.Error().find(path), std::string::npos) << choice.Error();
    // ReadChoiceText has no way to report an error, so the same paths give an empty text.
    EXPECT_EQ(ReadChoiceText(path), "");
  }
}

}  // namespace
}  // namespace ruva::analyzer::srd
