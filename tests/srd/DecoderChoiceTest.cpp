// The window's decoder choice file and the report of a decode.
#include <gtest/gtest.h>

#include "analyzer/srd/DecoderChoice.h"
#include "srd/Signals.h"
#include "support/TempDir.h"

namespace ruva::analyzer::srd {
namespace {

using namespace ruva::analyzer::test;

// The write gives an empty string on success, and the texts of both choices are compared to cover
// the whole stack at once. The check on options[1] adds that 1.5 comes back as a number, not as
// the text "1.5".
TEST(DecoderChoice, SurvivesTheFileWithTypedOptions) {
  TDecoderChoice c;
  c.stack = {
      {"uart",
       {{"baudrate", std::int64_t{31250}}, {"stop_bits", 1.5}, {"parity", std::string("odd")}},
       {{"rx", 3}}},
      {"midi", {}, {}}};
  c.shown = {{"midi", "text-verbose"}};
  ruva::test::TTempDir dir;
  const std::string path = dir.File(kChoiceFileName);
  ASSERT_EQ(WriteChoiceFile(path, c), "");
  const auto back = std::get<TDecoderChoice>(ReadChoiceFile(path));
  EXPECT_EQ(ChoiceText(back), ChoiceText(c));
  EXPECT_EQ(back.stack[0].options[1].second, TOptionValue(1.5));
  EXPECT_EQ(back.shown, c.shown);
  // A missing file reads as an empty choice; std::get would throw if the result held a message
  // instead.
  EXPECT_TRUE(std::get<TDecoderChoice>(ReadChoiceFile(dir.File("none"))).stack.empty());
  // 9223372036854775808 is 2^63, one more than std::int64_t can hold, and 1e999 overflows a
  // double.
  for (const char* bad :
       {"decoder", "channel rx 0", "decoder uart\nchannel rx 9",
        "decoder uart\noption baudrate i fast", "decoder uart\noption x q 1", "colour red",
        // Past the integer's range, or a number's: refused, not clamped.
        "decoder uart\noption baudrate i 9223372036854775808",
        "decoder uart\noption baudrate i -99999999999999999999", "decoder uart\noption s d 1e999"})
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseChoice(bad))) << bad;
}

TEST(DecoderChoice, TheReportHoldsTheShownRowsWithSampleAndTime) {
  TAnalyzerState s = CaptureOf(EepromSamples(), 3);
  TDecoderChoice c;
  c.stack = {{"i2c", {}, {{"scl", 0}, {"sda", 1}}}};
  c.shown = {{"i2c", "addr-data"}};
  const auto lines = std::get<std::vector<std::string>>(DecoderReportLines(s, c));
  // Has to stop the test here, since the lines up to index 5 are read next.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "* Protocol decoder: i2c");
  EXPECT_EQ(lines[1], "* Samples 0 to 2047");
  // At 10 us a sample, sample 23 falls at 230 us.
  EXPECT_EQ(lines[3], "  23\t230 us\ti2c-1: Start");
  EXPECT_EQ(lines[4], "  32\t320 us\ti2c-1: Address write: 50");
  EXPECT_EQ(lines[5], "  95\t950 us\ti2c-1: Write");
  EXPECT_EQ(lines.back(), "* END");
  // The std::min keeps the start from wrapping below zero: a line of one character gives 1 - 1 =
  // 0.
  for (const std::string& l : lines)  // the bits row is not shown
    EXPECT_TRUE(l.substr(l.size() - std::min<std::size_t>(l.size(), 3)) != ": 0" &&
                l.substr(l.size() - std::min<std::size_t>(l.size(), 3)) != ": 1")
        << l;
  s.SourceMode = 5;  // STATE: i2c needs no rate, the lines carry no time
  const auto state = std::get<std::vector<std::string>>(DecoderReportLines(s, c));
  EXPECT_EQ(state[1], "* Samples 0 to 2047, no sample clock (external clock or STATE)");
  // Same event at the same index as before, with the time column gone and the sample number kept.
  EXPECT_EQ(state[4], "  32\ti2c-1: Address write: 50");
}

}  // namespace
}  // namespace ruva::analyzer::srd
