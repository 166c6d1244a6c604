// The display controller model: byte sequences and the screens they leave,
// the habits of real display drivers, module sizes, and the simulator's LCD
// scene replayed from its samples.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/decoders/BusWriter.h"
#include "analyzer/decoders/LcdController.h"
#include "sim/Scenes.h"

namespace ruva::analyzer::decoders {
namespace {

using Rows = std::vector<std::string>;

// Strobes as the analyzer hands them over: one nibble each.
class TBus {
 public:
  // Filled by Nibble and read as a whole by Replay. No samples are involved, so these tests
  // exercise the controller model without the strobe decoder.
  std::vector<TLcdStrobe> strobes;

  // The strobe's index serves as its sample number, which keeps the numbers rising without any
  // timing. The return value lets calls be chained in bus order.
  TBus& Nibble(bool data, std::uint8_t nibble, bool read = false) {
    strobes.push_back({.sample = static_cast<std::int16_t>(strobes.size()),
                       .read = read,
                       .data = data,
                       .nibble = static_cast<std::uint8_t>(nibble & 0x0F)});
    return *this;
  }
  // High nibble first, as a 4-bit bus sends it: 0xC0 becomes 0xC, then 0x0. On a controller still
  // in 8-bit mode these would be two separate commands.
  TBus& Byte(bool data, std::uint8_t byte) {
    return Nibble(data, byte >> 4).Nibble(data, byte & 0x0F);
  }
  TBus& Command(std::uint8_t byte) { return Byte(false, byte); }
  // The cast keeps codes above 127 from turning negative. Given a plain literal, the view ends at
  // the first zero byte, so code 0 has to go through Byte.
  TBus& Text(std::string_view text) {
    for (char c : text) Byte(true, static_cast<std::uint8_t>(c));
    return *this;
  }
  // Into 4-bit mode from any state, then 2 lines, clear, increment, display on.
  TBus& Init() {
    // Three 3s reach 8-bit mode however the nibbles pair up. In 8-bit mode each is a command of
    // its own. In 4-bit mode the first two make 0x33; if half a byte was pending, the first 3
    // completes it and the other two make 0x33. The 2 then selects 4 bits.
    Nibble(false, 3).Nibble(false, 3).Nibble(false, 3).Nibble(false, 2);
    return Command(0x28).Command(0x08).Command(0x01).Command(0x06).Command(0x0C);
  }
  // As the popular driver library begins: the same reset, then display on,
  // clear and entry mode.
  TBus& Begin() {
    Nibble(false, 3).Nibble(false, 3).Nibble(false, 3).Nibble(false, 2);
    return Command(0x28).Command(0x0C).Command(0x01).Command(0x06);
  }
  // Replays the whole list anew at each call and leaves the strobes alone, so a test may ask for
  // text, cursor and midStream in turn.
  TLcdReplay Replay() const { return ReplayLcd(strobes); }
};

Rows TextOf(const TBus& bus, TLcdGeometry g = kLcdDefaultGeometry) {
  return ScreenText(bus.Replay().controller, g);
}

// Where the cursor cell is, as "row,column", or "none".
std::string CursorOf(const TBus& bus, TLcdGeometry g = kLcdDefaultGeometry) {
  // The search covers the visible cells alone. An address counter that points beyond them, such as
  // column 8 of an 8x1 module, gives "none".
  const TLcdScreen screen = LcdScreenOf(bus.Replay().controller, g);
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c)
      if (screen.At(r, c).cursor) return std::to_string(r) + "," + std::to_string(c);
  return "none";
}

// The cases fill this by position. One that needs another geometry must therefore also spell out
// midStream, even when it is false.
struct TScreenCase {
  const char* name;
  std::function<void(TBus&)> write;
  Rows rows;
  std::string cursor;  // the address counter's cell
  bool midStream = false;
  TLcdGeometry geometry = kLcdDefaultGeometry;
};

class LcdScreenCases : public ::testing::TestWithParam<TScreenCase> {};

// Text, cursor and midStream come from three replays of the same strobes. The cursor is checked
// because two sequences can leave the same text and yet write the next character to different
// cells.
TEST_P(LcdScreenCases, LeaveTheirScreen) {
  const TScreenCase& c = GetParam();
  TBus bus;
  c.write(bus);
  EXPECT_EQ(TextOf(bus, c.geometry), c.rows);
  EXPECT_EQ(CursorOf(bus, c.geometry), c.cursor);
  EXPECT_EQ(bus.Replay().midStream, c.midStream);
}

// Some cases traced. EntryModeDecrements: 0x85 sets address 5, "abc" lands at 5, 4 and 3, and the
// counter stops at 2. DecrementFromTheSecondLine: "a" goes to 0x40, "b" to 0x27, then "c" to 0x26
// after the switch to increment; the counter ends at 0x27, column 39, out of sight. EntryShift:
// "abc" goes to addresses 15 to 17 while the view moves three columns, so they show at 12 to 14
// and the counter, 18, stays at column 15.
const TScreenCase kSequences[] = {
    {"HelloAfterTheInitialisation",
     [](TBus& b) { b.Init().Text("Hello"); },
     {"Hello           ", "                "},
     "0,5"},
    {"SecondLineAt0x40",
     [](TBus& b) { b.Init().Text("Hi").Command(0xC0).Text("there"); },
     {"Hi              ", "there           "},
     "1,5"},
    {"ClearBlanksAllAndGoesHome",
     [](TBus& b) { b.Init().Text("abc").Command(0xC3).Text("d").Command(0x01).Text("x"); },
     {"x               ", "                "},
     "0,1"},
    {"HomeKeepsTheText",
     [](TBus& b) { b.Init().Text("abc").Command(0x02).Text("X"); },
     {"Xbc             ", "                "},
     "0,1"},
    {"EntryModeDecrements",
     [](TBus& b) { b.Init().Command(0x85).Command(0x04).Text("abc"); },
     {"   cba          ", "                "},
     "0,2"},
    {"DecrementFromTheSecondLineWrapsToTheFirst",
     [](TBus& b) { b.Init().Command(0x04).Command(0xC0).Text("ab").Command(0x06).Text("c"); },
     {"                ", "a               "},
     "none"},
    {"DisplayShiftRightMovesBothLines",
     [](TBus& b) { b.Init().Text("abcdef").Command(0xC0).Text("Z").Command(0x1C); },
     {" abcdef         ", " Z              "},
     "1,2"},
    {"DisplayShiftRightBringsInTheFortiethColumn",
     [](TBus& b) { b.Init().Command(0xA7).Text("<").Command(0x80).Text("ab").Command(0x1C); },
     {"<ab             ", "                "},
     "0,3"},
    {"DisplayShiftLeft",
     [](TBus& b) { b.Init().Text("abc").Command(0x18); },
     {"bc              ", "                "},
     "0,2"},
    {"EntryShiftKeepsTheCursorStill",
     [](TBus& b) { b.Init().Command(0x8F).Command(0x07).Text("abc"); },
     {"            abc ", "                "},
     "0,15"},
    {"CursorAndBlinkDoNotMoveText",
     [](TBus& b) { b.Init().Text("ab").Command(0x0F); },
     {"ab              ", "                "},
     "0,2"},
    {"DisplayOffKeepsTheTextInItsRam",
     [](TBus& b) { b.Init().Text("ab").Command(0x08); },
     {"ab              ", "                "},
     "0,2"},
    {"CgramCharacterShowsAsQuestionMark",
     [](TBus& b) {
       // 0x48 is CGRAM address 8, the first row of character 1, so the three text bytes are dot
       // rows. Without the 0x80 back to display RAM, the 1 and the "!" would be taken as rows too.
       b.Init().Command(0x48).Text("\x1F\x11\x1F").Command(0x80).Byte(true, 1).Text("!");
     },
     {"?!              ", "                "},
     "0,2"},
    {"MidStreamTextIsTakenAsFourBit",
     [](TBus& b) { b.Text("Hi"); },
     {"Hi              ", "                "},
     "0,2",
     true},
    {"MidStreamCommandFirst",
     [](TBus& b) { b.Command(0xC4).Text("ok"); },
     {"                ", "    ok          "},
     "1,6",
     true},
    {"BusyReadsChangeNothing",
     [](TBus& b) { b.Init().Text("a").Nibble(false, 0, true).Nibble(false, 1, true).Text("b"); },
     {"ab              ", "                "},
     "0,2"},
    {"DataReadMovesTheCounter",
     [](TBus& b) {
       // The two read nibbles make 0x61, the "a" at address 0. The read moves the counter to 1, so
       // the "X" replaces the "b".
       b.Init().Text("abc").Command(0x80).Nibble(true, 6, true).Nibble(true, 1, true).Text("X");
     },
     {"aXc             ", "                "},
     "0,2"},
    {"NoStrobesIsThePowerOnState", [](TBus&) {}, {"                ", "                "}, "0,0"},
};
// The case name becomes part of the test name. googletest accepts letters, digits and underscores
// there and wants no name twice within one suite.
INSTANTIATE_TEST_SUITE_P(Sequences, LcdScreenCases, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

// What the popular display driver libraries do on a real bus.
const TScreenCase kDriverHabits[] = {
    {"StrayDataStrobeBeforeTheInitialisation",
     [](TBus& b) { b.Nibble(true, 0x4).Init().Text("ok"); },
     {"ok              ", "                "},
     "0,2"},
    {"InitialisationTwiceTheSecondIn4BitMode",
     [](TBus& b) { b.Init().Text("ab").Begin().Text("c"); },
     {"c               ", "                "},
     "0,1"},
    {"InitialisationTwiceAfterAHalfByte",
     [](TBus& b) {
       b.Init().Text("ab").Nibble(true, 0x6);  // a byte cut short by a reset
       // The reset must find the byte boundary again although a 6 came without its second half.
       // The clear in Begin then removes "ab" and whatever the odd nibble left behind.
       b.Begin().Text("c");
     },
     {"c               ", "                "},
     "0,1"},
    {"DecrementAndBackInTheMiddleOfALine",
     [](TBus& b) { b.Init().Text("abc").Command(0x04).Text("XY").Command(0x06).Text("Z"); },
     {"aZYX            ", "                "},
     "0,2"},
    {"CursorShiftsOverwriteSingleCharacters",
     [](TBus& b) {
       // The counter stands at 4 after "abcd". Two shifts left bring it to 2, "X" replaces the "c"
       // and moves it to 3, the shift right skips the "d", and "e" lands at 4.
       b.Init().Text("abcd").Command(0x10).Command(0x10).Text("X").Command(0x14).Text("e");
     },
     {"abXde           ", "                "},
     "0,5"},
    {"CgramCharactersDefinedThenWritten",
     [](TBus& b) {
       // Eight rows from CGRAM address 0 fill character 0 completely; none of them is zero, which
       // would end the literal.
       b.Init().Command(0x40).Text("\x0E\x11\x0E\x04\x1F\x04\x0A\x11");
       // 0x50 is CGRAM address 16, the start of character 2. Its last three rows are left
       // unwritten.
       b.Command(0x50).Text("\x04\x0E\x1F\x0E\x04");
       // Code 0 needs Byte, as a text would end at it. The expected row is spelled with escapes
       // because two question marks and an equals sign form a trigraph.
       b.Command(0x80).Byte(true, 0).Byte(true, 2).Text("=");
     },
     {"\?\?=             ", "                "},
     "0,3"},
};
INSTANTIATE_TEST_SUITE_P(DriverHabits, LcdScreenCases, ::testing::ValuesIn(kDriverHabits),
                         [](const auto& info) { return std::string(info.param.name); });

// DDRAM addressing of the module sizes: every row shows its own addresses.
const TScreenCase kModules[] = {
    {"EightByOne",
     [](TBus& b) { b.Init().Text("12345678x"); },
     {"12345678"},
     "none",
     false,
     {8, 1}},
    {"SixteenByFour",
     [](TBus& b) {
       // Rows 2 and 3 of a 16x4 module continue the two lines at 0x10 and 0x50, hence 0x90 and
       // 0xD0. "two" is written last, so the cursor ends in row 1.
       b.Init().Command(0x90).Text("three").Command(0xD0).Text("four").Command(0xC0).Text("two");
     },
     {"                ", "two             ", "three           ", "four            "},
     "1,3",
     false,
     {16, 4}},
    {"TwentyByFour",
     [](TBus& b) {
       // With 20 columns the lower rows begin at 0x14 and 0x54, so the commands are 0x94 and 0xD4.
       // "one" comes last and leaves the cursor at 0,3.
       b.Init().Command(0x94).Text("three").Command(0xD4).Text("four").Command(0x80).Text("one");
     },
     {"one                 ", "                    ", "three               ",
      "four                "},
     "0,3",
     false,
     {20, 4}},
    {"FortyByTwoFirstLineRunsIntoTheSecond",
     [](TBus& b) { b.Init().Text(std::string(40, '-') + "+"); },
     {std::string(40, '-'), "+" + std::string(39, ' ')},
     "1,1",
     false,
     {40, 2}},
    // The display RAM is one store of 80: past 0x27 comes 0x40, past 0x67
    // comes 0x00, for an address set there as for the counter.
    {"AddressPastTheFirstLineIsTheStartOfTheSecond",
     [](TBus& b) { b.Init().Text("Hello LCD").Command(0xA8).Text("counter"); },
     {"Hello LCD       ", "counter         "},
     "1,7"},
    {"LastAddressesOfTheGapsAreColumn23OfTheNextLine",
     [](TBus& b) { b.Init().Command(0xBF).Text("x").Command(0xFF).Text("y"); },
     {std::string(23, ' ') + "y" + std::string(16, ' '),
      std::string(23, ' ') + "x" + std::string(16, ' ')},
     "0,24",
     false,
     {40, 2}},
    {"AddressPastTheSecondLineIsTheStartOfTheFirst",
     [](TBus& b) { b.Init().Text("Hello LCD").Command(0xE8).Text("He").Command(0xEC).Text("y"); },
     {"Helly LCD       ", "                "},
     "0,5"},
    {"OneLineModeLeavesTheSecondRowDark",
     [](TBus& b) { b.Init().Command(0x20).Text("a").Command(0xC0).Text("b"); },
     {"a               ", "                "},
     "none"},
    {"OneLineModeRunsEightyAddressesInARing",
     [](TBus& b) { b.Init().Command(0x20).Command(0x80 | 0x4F).Text("yz"); },
     {"z       "},
     "0,1",
     false,
     {8, 1}},
};
// The wrapping cases above in numbers: 0xBF sets 0x3F, which is 23 past 0x28 and so column 23 of
// the second line; 0xFF sets 0x7F, 23 past 0x68, column 23 of the first. 0xEC sets 0x6C, which is
// address 4, so "y" replaces the "o" of "Hello". In one-line mode 0x4F is the last of 80
// addresses: "y" goes there, and "z" to address 0.
INSTANTIATE_TEST_SUITE_P(Modules, LcdScreenCases, ::testing::ValuesIn(kModules),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LcdController, PowerOnAndTheNibbleInitialisation) {
  TBus bus;
  TLcdController c;
  EXPECT_FALSE(c.FourBit());
  EXPECT_FALSE(c.TwoLines());
  EXPECT_FALSE(c.DisplayOn());
  EXPECT_TRUE(c.Increment());
  bus.Nibble(false, 3).Nibble(false, 3).Nibble(false, 3);
  // Fed straight to the controller instead of through Replay, so that its state can be checked
  // between strobes.
  for (const auto& s : bus.strobes) c.Strobe(s);
  EXPECT_FALSE(c.FourBit());
  // Still in 8-bit mode, so this single nibble is a complete command, 0x20. The next strobe is
  // then the high half of a byte.
  c.Strobe({.nibble = 2});
  EXPECT_EQ(c.Interface(), TLcdController::EInterface::Bits4High);
  EXPECT_FALSE(c.TwoLines());  // D3..D0 of the 8-bit function set read as 0
  // High half of 0x2C. Nothing is executed until the low half arrives.
  c.Strobe({.nibble = 2});
  EXPECT_EQ(c.Interface(), TLcdController::EInterface::Bits4Low);
  c.Strobe({.nibble = 0xC});  // 0x2C: 2 lines, 5x10 dots asked for
  EXPECT_TRUE(c.TwoLines());
  EXPECT_FALSE(c.Font5x10());  // two lines have the 5x8 font only
  // Execute takes a whole byte and bypasses the pairing of nibbles: the interface still waits for
  // a high half afterwards. 0x24 asks for one line, where the 5x10 font is allowed.
  c.Execute(false, false, 0x24);
  EXPECT_TRUE(c.Font5x10());
  EXPECT_EQ(c.Interface(), TLcdController::EInterface::Bits4High);
  c.Strobe({.nibble = 3});
  c.Strobe({.nibble = 3});  // 0x33: back to 8 bits
  EXPECT_FALSE(c.FourBit());
}

TEST(LcdController, CgramCharactersAreDrawnBackRowByRow) {
  const TLcdGlyph bell{0x04, 0x0E, 0x0E, 0x0E, 0x1F, 0x00, 0x04, 0x00};
  TBus bus;
  // A character takes eight CGRAM rows, so character 3 starts at address 24 and the command is
  // 0x58.
  bus.Init().Command(0x40 | (3 << 3));
  // Sent byte by byte because the pattern contains zero rows. The upper three bits are set to show
  // that they do not reach the glyph.
  for (std::uint8_t row : bell)
    bus.Byte(true, static_cast<std::uint8_t>(row | 0xE0));  // top bits unused
  // Back to display RAM, then the same character under both of its codes, 3 and 11.
  bus.Command(0x80).Byte(true, 3).Byte(true, 11);
  const TLcdController c = bus.Replay().controller;
  // Setting a display address is what switches the target of data bytes away from CGRAM. The RAM
  // keeps 11 as written; the mirroring happens when the glyph is looked up.
  EXPECT_EQ(c.Ram(), TLcdController::ERam::Ddram);
  EXPECT_EQ(c.Ddram(0), 3);
  EXPECT_EQ(c.Ddram(1), 11);
  EXPECT_EQ(LcdGlyph(c, 3), bell);
  EXPECT_EQ(LcdGlyph(c, 11), bell);  // 8..15 mirror 0..7
  // A character nobody defined is blank, as the model's CGRAM starts out zeroed.
  EXPECT_EQ(LcdGlyph(c, 2), TLcdGlyph{});
}

TEST(LcdController, CgramAddressWrapsAndAutoIncrements) {
  TBus bus;
  // 0x7F addresses the last of the 64 CGRAM rows. The 1 is stored at 63, the counter wraps to 0,
  // the 2 is stored there, and the counter ends at 1.
  bus.Init().Command(0x40 | 63).Text("\x01\x02");
  const TLcdController c = bus.Replay().controller;
  EXPECT_EQ(c.Cgram(63), 1);
  EXPECT_EQ(c.Cgram(0), 2);
  EXPECT_EQ(c.Address(), 1);
}

TEST(LcdCharacterSet, CoversThirtyTwoTo127WithItsOwnSigns) {
  // Counted in int: a std::uint8_t would never reach 256, and the loop would not end.
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(LcdRomGlyph(static_cast<std::uint8_t>(code)).has_value(), code >= 32 && code <= 127)
        << code;
  EXPECT_EQ(*LcdRomGlyph(' '), TLcdGlyph{});
  // One byte a row from the top, bit 4 being the left dot: 0x0E lights the middle three, 0x11 the
  // two outer ones.
  EXPECT_EQ(*LcdRomGlyph('A'), (TLcdGlyph{0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x00}));
  // Code 92 is the yen sign in this set, not the ASCII backslash.
  EXPECT_EQ(*LcdRomGlyph(92), (TLcdGlyph{0x11, 0x0A, 0x1F, 0x04, 0x1F, 0x04, 0x04, 0x00}));
  // Every printable pattern is lit somewhere, within five dots, and no two are alike.
  for (int code = 33; code <= 127; ++code) {
    // Safe to dereference, as the first loop has shown a glyph for each code from 32 to 127. The
    // space is left out here because it is blank.
    const TLcdGlyph g = *LcdRomGlyph(static_cast<std::uint8_t>(code));
    EXPECT_NE(g, TLcdGlyph{}) << code;
    EXPECT_EQ(g[7], 0) << code;  // the cursor line
    for (std::uint8_t row : g) EXPECT_EQ(row & ~0x1F, 0) << code;
    // Comparing with the lower codes alone meets each pair once: 95 codes give 4465 comparisons.
    for (int other = 33; other < code; ++other)
      EXPECT_NE(g, *LcdRomGlyph(static_cast<std::uint8_t>(other))) << code << " " << other;
  }
}

TEST(LcdScreenText, OwnSignsAndUnknownCodes) {
  TBus bus;
  bus.Init()
      .Byte(true, 92)
      .Byte(true, 126)
      .Byte(true, 127)
      .Byte(true, 0xC1)
      .Byte(true, 0x12)
      .Byte(true, 5);
  // Codes 92, 126 and 127 have signs of their own; 0xC1, 0x12 and the CGRAM code 5 come out as
  // question marks. The row is padded to eight cells, not eight bytes: in UTF-8 this text takes
  // 13.
  EXPECT_EQ(TextOf(bus, {8, 1}), Rows{"\u00A5\u2192\u2190???  "});
}

TEST(LcdGeometry, SizesOutsideTheModulesGiveAnEmptyScreen) {
  const TLcdController c;
  // No columns, no rows, a negative width, one column more than the 80 addresses, and one row more
  // than four.
  for (TLcdGeometry g : {TLcdGeometry{0, 2}, TLcdGeometry{16, 0}, TLcdGeometry{-1, 2},
                         TLcdGeometry{81, 1}, TLcdGeometry{16, 5}}) {
    EXPECT_TRUE(LcdScreenOf(c, g).cells.empty());
    EXPECT_TRUE(ScreenText(c, g).empty());
  }
  // The widest row that is accepted: all 80 addresses in one line.
  EXPECT_EQ(LcdScreenOf(c, {80, 1}).cells.size(), 80u);
}

// The whole text has to match: a trailing blank, a sign, a missing number, a size that is not
// offered and a number too large for an int all give nullopt.
TEST(LcdGeometry, ParsesTheOfferedSizesOnly) {
  EXPECT_EQ(ParseLcdGeometry("16x2"), (TLcdGeometry{16, 2}));
  EXPECT_EQ(ParseLcdGeometry("20X4"), (TLcdGeometry{20, 4}));
  // Names and parser must agree, so a size added to the list is covered here without further
  // changes.
  for (const TLcdGeometry& g : kLcdGeometries) EXPECT_EQ(ParseLcdGeometry(LcdGeometryName(g)), g);
  for (const char* bad :
       {"", "16", "x2", "16x", "16x3", "16x2 ", "-16x2", "16x+2", "0x0", "99999999999x2"})
    EXPECT_EQ(ParseLcdGeometry(bad), std::nullopt) << bad;
}

// ---- The simulator's LCD scene -------------------------------------------

// 2048 samples of the scene, 10 µs apart, from `startNs` on.
TAnalyzerState SceneCapture(std::int64_t startNs) {
  const ruva::sim::TScene scene = ruva::sim::MakeLcdScene();
  TAnalyzerState s;
  for (int i = 0; i < kSampleCount; ++i)
    s.Samples[static_cast<std::size_t>(i)] = scene.At(startNs + i * 10'000 + 500);
  s.SampleTime = 10;
  return s;
}

TEST(LcdSimScene, OneWholeCycleShowsItsText) {
  // One digit each: "LCD demo #", the digit and five blanks make the 16 columns. A cycle of two
  // digits would need one blank less.
  for (int cycle : {0, 3, 9}) {
    TAnalyzerState s = SceneCapture(cycle * ruva::sim::kLcdCycleNs);
    s.Cursor1 = 0;
    // The cycle's last sample, so that nothing of the next cycle is replayed.
    s.Cursor2 = static_cast<std::int16_t>(ruva::sim::kLcdCycleNs / 10'000 - 1);
    const TLcdReplay r = ReplayLcd(s);
    EXPECT_FALSE(r.midStream);
    EXPECT_EQ(ScreenText(s),
              (Rows{"RuVA v0.21      ", "LCD demo #" + std::to_string(cycle) + "     "}));
  }
}

TEST(LcdSimScene, AFullBufferFromTheMiddleOfACycle) {
  // Starts 7 ms into cycle 4 (in the middle of the second line); the range
  // ends with cycle 5, 14 ms on.
  TAnalyzerState s = SceneCapture(4 * ruva::sim::kLcdCycleNs + 7'000'000);
  // 1400 samples of 10 us are the 14 ms. The cursors are given in reverse, which must not matter
  // to the replay.
  s.Cursor1 = 1399;
  s.Cursor2 = 0;
  const TLcdReplay r = ReplayLcd(s);
  // The replay keeps saying that it began without an initialisation, although cycle 5 brings one
  // of its own and its text is what remains on the screen.
  EXPECT_TRUE(r.midStream);
  EXPECT_EQ(ScreenText(r.controller, {20, 2}),
            (Rows{"RuVA v0.21          ", "LCD demo #5         "}));
  // The strobes before that initialisation count as well.
  EXPECT_EQ(r.strobes, static_cast<int>(DecodeLcd(s).size()));
}

TEST(LcdSimScene, TheBusWriterOfTheDecoderTestsToo) {
  // Here the bytes are rendered into samples, decoded back into strobes and then replayed, where
  // TBus starts from the strobes.
  test::TLcdWriter bus;
  bus.Put(0, 3);
  for (std::uint8_t n : {3, 3, 3, 2}) bus.Nibble(false, false, n);
  // No entry mode command is sent: the controller increments from power-on, so "ok" still runs to
  // the right.
  for (std::uint8_t b : {0x28, 0x01, 0x0C}) bus.Byte(false, b);
  for (char ch : std::string("ok")) bus.Byte(true, static_cast<std::uint8_t>(ch));
  bus.Put(0, 3);
  const TAnalyzerState s = test::StateWith(bus.Samples(), 0, bus.Size() - 1);
  EXPECT_EQ(ScreenText(s, {8, 1}), Rows{"ok      "});
}

}  // namespace
}  // namespace ruva::analyzer::decoders
