// ruva-cli's file subcommands: the reports exactly as the pane holds them,
// the settings as loading derives them, the exports, and bad input.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <tuple>

#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/decoders/BusWriter.h"
#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdDecoder.h"
#include "analyzer/files/Dump.h"
#include "analyzer/files/Export.h"
#include "analyzer/measure/Measurements.h"
#include "cli/CliFixture.h"
#include "cli/FileCommands.h"
#include "cli/Options.h"

namespace ruva::cli {
namespace {

using ruva::analyzer::TAnalyzerState;
using ruva::test::CaptureFileBytes;
using ruva::test::Printed;
using ruva::test::RunCli;

// I2C traffic on CH0/CH1 with LCD-looking noise above it, in the 5 us clock
// with the external trigger on the falling edge (mode 4).
TAnalyzerState SampleCapture() {
  // The result has to exercise every report at once: real I2C frames for the decoder, changing
  // upper lines for the LCD report and the dump, and settings whose stored form differs from what
  // was set here.
  ruva::analyzer::test::TI2cWriter bus(2);
  ruva::test::EepromByteRead(bus);
  // A second transaction whose address frame, 0x90, is NACKed, so the report also meets an address
  // that nobody answers.
  bus.Start();
  bus.Frame(0x90, true);
  bus.Stop();
  bus.ClockLow(10);
  // Cursor1 is 900 and Cursor2 is 12, so the reports get their cursors in descending order and
  // have to sort them for themselves.
  auto s = ruva::analyzer::test::StateWith(bus.Samples(), 900, 12, 4, 5, 0x03);
  // The OR leaves bits 0 and 1, the I2C lines, untouched: the noise reaches bits 4 to 7 and bit 2
  // only. At i = 47, 47 / 7 = 6 gives 0x60 and 47 / 5 = 9 is odd and gives 0x04, together 0x64.
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
    s.Samples[i] |= static_cast<std::uint8_t>(((i / 7) % 16) << 4 | ((i / 5) % 2) << 2);
  // This word does not survive the trip through the file: in mode 4 the stored trigger text is
  // that of the external trigger, and the loaded mask is 0xFF.
  const auto enc = ruva::analyzer::EncodeTriggerWord("XX01XXXX");
  s.TriggerValue = enc.value;
  s.TriggerMask = enc.mask;
  // Divider and range must agree with the sample time given above: with range 2 a count is worth
  // 0.5 us in these tests, so 10 counts make 5 us.
  s.ClockDivider = 10;
  s.ClockRange = 2;
  // 768 of 2048 samples is 37.5 %, the share that info prints with a decimal comma.
  s.PreTriggerOffset = 768;
  s.PreTriggerCode = 5;
  s.ViewFirst = 100;
  s.ViewLast = 1100;
  s.Remarks = "bench\r\nline two";
  return s;
}

// The expected texts are computed from the loaded state, not from SampleCapture's, because loading
// derives some settings anew. The order of the members matters: file is initialised through dir,
// so dir has to be declared first.
class CliFiles : public ::testing::Test {
 protected:
  ruva::test::TTempDir dir;
  std::string file = dir.File("cap.DAT");
  TAnalyzerState loaded;

  void SetUp() override {
    dir.Write("cap.DAT", CaptureFileBytes(SampleCapture()));
    auto l = LoadCaptureFile(file);
    // A fatal failure in SetUp keeps the test body from running, so no test works on a state that
    // was not loaded.
    ASSERT_TRUE(std::holds_alternative<TLoadedCapture>(l));
    loaded = std::get<TLoadedCapture>(l).state;
  }
};

// The expected reports come from the same functions the window's panes use, which proves that the
// command adds and drops nothing. The literal pieces below pin the content too, since both sides
// would change together if a report function changed.
TEST_F(CliFiles, ReportsPrintThePaneLinesWithTabsAndLineFeeds) {
  const auto i2c = RunCli({"i2c", file});
  EXPECT_EQ(i2c.status, 0) << i2c.err;
  EXPECT_EQ(i2c.out, Printed(ruva::analyzer::decoders::I2cReportLines(loaded)));
  EXPECT_NE(i2c.out.find(" RESTART\t@ "), std::string::npos);
  // The EEPROM's byte 0x42 in decimal, hexadecimal and binary, with the NACK by which the master
  // ends the read.
  EXPECT_NE(i2c.out.find("  Rd.BYTE[1]\t066 42 01000010  NACK\n"), std::string::npos);
  const auto lcd = RunCli({"lcd", file});
  EXPECT_EQ(lcd.out, Printed(ruva::analyzer::decoders::LcdReportLines(loaded)));
  const auto dump = RunCli({"dump", file});
  EXPECT_EQ(dump.out, Printed(ruva::analyzer::files::DumpLines(loaded, "  EXT.  ")));
  EXPECT_NE(dump.out.find("* TriggerWord: EXT.-\n* TriggerPos.: 768\n* SampleClock: 5us\n"),
            std::string::npos);
  // A row for sample 12 shows that the dump starts at the lower cursor, although that one is
  // Cursor2.
  EXPECT_NE(dump.out.find("\n0012\t"), std::string::npos);
}

TEST_F(CliFiles, MeasurePrintsTheWindowsTableForTheCursors) {
  // The cursors are given in descending order and the table must still run upwards. Both ends
  // count: 300 - 40 + 1 = 261 samples.
  const auto r = RunCli({"measure", file, "--cursors", "300,40"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Printed(ruva::analyzer::measure::MeasureReport(loaded, 40, 300)));
  EXPECT_NE(r.out.find("* Samples: 0040..0300 (261)\n"), std::string::npos);
}

TEST_F(CliFiles, TheSettingsAreDerivedAsLoadingAppliesThem) {
  EXPECT_EQ(loaded.SourceMode, 4);
  EXPECT_EQ(loaded.SampleTime, 5);
  EXPECT_EQ(loaded.Cursor1, 900);
  EXPECT_EQ(loaded.Cursor2, 12);
  // The stored text is "  EXT.  "; the word parses to don't care everywhere.
  EXPECT_EQ(loaded.TriggerMask, 0xFF);
}

// The two runs also differ in the place of the option, before or after the file, and in its
// spelling with a space or with "=". Equal cursors, 7,7, are valid and select a single sample.
TEST_F(CliFiles, CursorsOptionOverridesTheFilesInEitherOrder) {
  TAnalyzerState s = loaded;
  s.Cursor1 = 40;
  s.Cursor2 = 300;
  const std::string expected = Printed(ruva::analyzer::decoders::I2cReportLines(s));
  EXPECT_EQ(RunCli({"i2c", file, "--cursors", "40,300"}).out, expected);
  EXPECT_EQ(RunCli({"i2c", "--cursors=300,40", file}).out, expected);
  EXPECT_EQ(RunCli({"dump", file, "--cursors", "7,7"}).out.find("* DUMP"), 0u);
}

// The cursors appear as stored, 900 before 12, unlike in the reports, which sort them. The
// remark's CRLF splits it into lines, each indented by two spaces.
TEST_F(CliFiles, InfoShowsTheStoredSettingsCursorsViewAndRemark) {
  const auto r = RunCli({"info", file});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "source mode:  4 (external trigger, falling edge)\n"
            "trigger word:   EXT.  \n"
            "sample clock: 5 us\n"
            "pre-trigger:  37,5 % (trigger at sample 768)\n"
            "cursors:      900, 12\n"
            "view:         100..1100\n"
            "remark:\n"
            "  bench\n"
            "  line two\n");
}

struct BadCase {
  const char* name;
  std::vector<std::string> args;  // "FILE", "SHORT", "BAD" stand for files of the fixture
  int status;
  const char* message;  // a part of the one line on stderr
};

// CliFiles already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class CliBadInput : public CliFiles, public ::testing::WithParamInterface<BadCase> {};

TEST_P(CliBadInput, OneLineOnStderrAndANonZeroStatus) {
  // One byte less than a full record, so only the check of the length can refuse it.
  std::string shortFile = CaptureFileBytes(SampleCapture());
  shortFile.pop_back();
  dir.Write("short.DAT", shortFile);
  std::string bad = CaptureFileBytes(SampleCapture());
  // The length stays right here, so the refusal has to come from the check of the field, and its
  // message must name the value 17.
  bad[10] = 17;  // clock index
  dir.Write("bad.DAT", bad);
  // This export serves as a readable file that is no capture. VCD text starts with "$", character
  // 36, which is why the NotACaptureFile case expects "source mode 36".
  ASSERT_EQ(RunCli({"export", file, "--vcd", dir.File("x.vcd")}).status, 0);
  std::vector<std::string> args = GetParam().args;
  for (auto& a : args) {
    if (a == "FILE") a = file;
    if (a == "SHORT") a = dir.File("short.DAT");
    if (a == "BAD") a = dir.File("bad.DAT");
    if (a == "VCD") a = dir.File("x.vcd");
    // The same path replaces both values in ExportTwiceToOneFile, which is what makes the two
    // exports collide.
    if (a == "FILE.x") a = dir.File("both.out");
  }
  const auto r = RunCli(args);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_TRUE(r.out.empty()) << r.out;
  // This has to stop the test before the next check: on an empty text size() - 1 wraps round to
  // npos, which is also what find returns, and the comparison would pass.
  ASSERT_FALSE(r.err.empty());
  // The first line feed must be the last character, so the message is exactly one line and is
  // ended properly.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

// The statuses are written as numbers, so a change to the constants in Options.h shows up here: 2
// for arguments, 3 for the port, 4 for files. Argument cases of capture name /dev/null as the port
// and still expect 2, so the arguments have to be checked before the port is opened.
INSTANTIATE_TEST_SUITE_P(
    Table, CliBadInput,
    ::testing::Values(
        BadCase{"UnknownCommand", {"bogus", "FILE"}, 2, "unknown command"},
        BadCase{"UnknownOption", {"i2c", "FILE", "--fast"}, 2, "unknown option --fast"},
        BadCase{"MissingFile", {"lcd"}, 2, "expected one or more capture files"},
        BadCase{"NoSuchFile",
                {"i2c", "/nonexistent/x.DAT"},
                4,
                "/nonexistent/x.DAT: cannot open: No such file or directory"},
        BadCase{"NotACaptureFile", {"i2c", "VCD"}, 4, "not a capture file: source mode 36"},
        BadCase{"ExportTwiceToStdout", {"export", "FILE", "--vcd", "-", "--csv", "-"}, 2, "stdout"},
        BadCase{"ExportTwiceToOneFile",
                {"export", "FILE", "--vcd", "FILE.x", "--csv", "FILE.x"},
                2,
                "the same file"},
        BadCase{"ShortOptionGluedToItsValue", {"capture", "-ox.DAT"}, 2, "-o=VALUE"},
        BadCase{"SingleDashLongOption", {"i2c", "FILE", "-cursors", "1,2"}, 2, "start with --"},
        BadCase{"LockInAnyCaseButUnknown", {"pulse", "--lock", "FRQ"}, 2, "--lock takes"},
        BadCase{"ShortFile", {"dump", "SHORT"}, 4, "2328"},
        BadCase{"OutOfRangeField", {"info", "BAD"}, 4, "17"},
        BadCase{"CursorsOutOfRange", {"i2c", "FILE", "--cursors", "0,2048"}, 2, "0..2047"},
        BadCase{"CursorsNotNumbers", {"i2c", "FILE", "--cursors", "a,b"}, 2, "--cursors"},
        BadCase{"ExportWithoutFormat", {"export", "FILE"}, 2, "--vcd"},
        BadCase{"ExportToNoFolder",
                {"export", "FILE", "--csv", "/nonexistent/x.csv"},
                4,
                "/nonexistent/x.csv"},
        BadCase{"CaptureWithoutPort", {"capture", "-o", "x.DAT"}, 2, "--port"},
        BadCase{"CaptureBadClock",
                {"capture", "--port", "/dev/null", "--clock", "3 us", "-o", "x"},
                2,
                "3 us"},
        BadCase{"CaptureBadTrigger",
                {"capture", "--port", "/dev/null", "--trigger", "01Z", "-o", "x"},
                2,
                "01Z"},
        BadCase{"CapturePortDoesNotOpen",
                {"capture", "--port", "/nonexistent/tty", "-o", "x.DAT"},
                3,
                "cannot open"},
        BadCase{"CaptureNotASerialDevice",
                {"capture", "--port", "FILE", "-o", "x.DAT"},
                3,
                "not a serial device"},
        BadCase{"PulseNotATime", {"pulse", "--ti", "abc"}, 2, "--ti abc"},
        BadCase{"PulseUnknownUnit", {"pulse", "--frq", "3 GHz"}, 2, "--frq"},
        BadCase{"PulseLockedField", {"pulse", "--pw", "20"}, 2, "locked"},
        BadCase{"PulseBurstOutOfRange", {"pulse", "--burst", "65536"}, 2, "1..65535"},
        BadCase{"PulsePortDoesNotOpen",
                {"pulse", "--port", "/nonexistent/tty", "--start"},
                3,
                "cannot open"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliHelp, EverySubcommandHasHelpAsLongAndShortOption) {
  for (const char* command :
       {"i2c", "lcd", "dump", "info", "measure", "export", "capture", "pulse"}) {
    for (const char* help : {"--help", "-h"}) {
      const auto r = RunCli({command, help});
      EXPECT_EQ(r.status, 0) << command << " " << help;
      // rfind with position 0 can match only at the start, so this is a test for a prefix: the
      // usage must come first and name the command that was asked.
      EXPECT_EQ(r.out.rfind(std::string("usage: ruva-cli ") + command, 0), 0u) << r.out;
      EXPECT_TRUE(r.err.empty()) << r.err;
    }
  }
  EXPECT_EQ(RunCli({"--help"}).status, 0);
  EXPECT_NE(RunCli({}).status, 0);
  const auto version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "ruva-cli " RUVA_VERSION "\n");
}

// Several files in one run: each report under its name; a file that cannot be
// read is named on stderr and does not stop the others.
TEST_F(CliFiles, SeveralFilesEachReportUnderItsName) {
  // The second capture differs in its remark and in a cursor, so that each of the five commands
  // prints something different for it. Without that a swapped or repeated report would go
  // unnoticed, hence the ASSERT_NE below.
  TAnalyzerState other = SampleCapture();
  other.Remarks = "second";
  other.Cursor1 = 100;
  dir.Write("two.DAT", CaptureFileBytes(other));
  const std::string two = dir.File("two.DAT");
  for (const char* command : {"i2c", "lcd", "dump", "info", "measure"}) {
    const std::string a = RunCli({command, file}).out;
    const std::string b = RunCli({command, two}).out;
    ASSERT_NE(a, b) << command;
    const auto both = RunCli({command, file, two});
    EXPECT_EQ(both.status, 0) << both.err;
    // A single file prints no heading, so the outputs of the two single runs can be used as
    // building blocks. The blank line stands between the reports only, not after the last one.
    EXPECT_EQ(both.out, "==> " + file + " <==\n" + a + "\n==> " + two + " <==\n" + b) << command;

    // The missing file stands in the middle: the status must remember the failure although the
    // file after it succeeds, and stdout must carry no heading for it.
    const auto gap = RunCli({command, file, "/nonexistent/x.DAT", two});
    EXPECT_EQ(gap.status, 4) << command;
    EXPECT_EQ(gap.out, both.out);
    EXPECT_NE(gap.err.find("/nonexistent/x.DAT: cannot open"), std::string::npos) << gap.err;
  }
  // --cursors applies to each.
  EXPECT_EQ(RunCli({"dump", "--cursors", "5,6", file, two}).out,
            "==> " + file + " <==\n" + RunCli({"dump", file, "--cursors", "5,6"}).out + "\n==> " +
                two + " <==\n" + RunCli({"dump", two, "--cursors", "5,6"}).out);
}

// The texts of a capture file are code page 1252 and printed as UTF-8; a
// control character that could steer the terminal is shown as "?".
TEST_F(CliFiles, TextsOfTheFileArePrintedAsUtf8) {
  TAnalyzerState s = SampleCapture();
  // An external trigger mode would show its own text; mode 0 lets the stored trigger text be seen.
  s.SourceMode = 0;
  // In code page 1252 the bytes 80, 84, 93, 96, E9 and 99 are the euro sign, the two quotation
  // marks, the dash, the accented e and the trade mark sign. ESC (1B) and the unassigned 9D must
  // become "?", while the tab and the line break stay.
  s.Remarks = "\x80 12,50 \x84gut\x93 \x96 Caf\xE9\x99\r\n\x1B[2Jx\x9D\ty";
  auto record =
      ruva::analyzer::files::MakeCaptureRecord(s, ruva::analyzer::files::SettingsOfState(s));
  // The text is changed in the record, before encoding, because a trigger value and mask in the
  // state could not express such a character. It keeps the eight characters of a trigger word.
  record.TriggerText = "X\x80XXXXXX";
  const auto bytes = ruva::analyzer::files::EncodeCaptureRecord(record);
  dir.Write("text.DAT", std::string(bytes.begin(), bytes.end()));
  const auto info = RunCli({"info", dir.File("text.DAT")});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("trigger word: X\u20ACXXXXXX\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("remark:\n  \u20AC 12,50 \u201Egut\u201C \u2013 Caf\u00E9\u2122\n"
                          "  ?[2Jx?\ty\n"),
            std::string::npos)
      << info.out;
  const auto dump = RunCli({"dump", dir.File("text.DAT")});
  EXPECT_NE(dump.out.find("* TriggerWord: X\u20ACXXXXXX\n"), std::string::npos) << dump.out;
}

TEST_F(CliFiles, ExportTakesTheLastValueOfARepeatedOption) {
  const auto r = RunCli({"export", file, "--csv", dir.File("a.csv"), "--csv=" + dir.File("b.csv")});
  EXPECT_EQ(r.status, 0) << r.err;
  // The value that was overridden must have no effect at all, not even an empty file.
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.csv")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("b.csv")));
  // With one export going to stdout, nothing else may be printed there, or a program reading the
  // VCD from a pipe would trip over it.
  EXPECT_EQ(RunCli({"export", file, "--vcd", "-", "--csv", dir.File("c.csv")}).out,
            ruva::analyzer::files::VcdText(CaptureOf(loaded)));
}

TEST(CliOptions, ShortAndLongSpellingsShareOneLastValue) {
  // The row for the short name stands directly before its long one, and what is given under "o" is
  // found under "output" only, as the checks of Last and Has show.
  constexpr TOptionSpec specs[] = {{"o", true}, {"output", true}, {"help", false}};
  struct Case {
    std::vector<std::string> args;
    const char* output;
  };
  // The fourth case passes an empty value through "-o=" on the way: it counts as a value, and the
  // later one still wins.
  for (const Case& c :
       {Case{{"--output", "e.DAT", "-o", "f.DAT"}, "f.DAT"},
        Case{{"-o", "e.DAT", "--output", "f.DAT"}, "f.DAT"}, Case{{"-o=f.DAT"}, "f.DAT"},
        Case{{"--output=e.DAT", "-o=", "--output", "f.DAT"}, "f.DAT"},
        Case{{"--o", "f.DAT"}, "f.DAT"}}) {
    auto parsed = ParseArgs(c.args, specs);
    // The streamed message is evaluated only when the assertion fails, and then the variant does
    // hold the string, so std::get cannot throw here.
    ASSERT_TRUE(std::holds_alternative<TParsedArgs>(parsed)) << std::get<std::string>(parsed);
    const TParsedArgs& a = std::get<TParsedArgs>(parsed);
    EXPECT_EQ(a.Last("output"), c.output) << c.args[0];
    EXPECT_FALSE(a.Has("o"));
    EXPECT_TRUE(a.positional.empty());
  }
  // A lone "-" is an ordinary argument, and "--" ends the options, so the "-o" after it is
  // positional and needs no value. The table has no row "h", yet "-h" is found as help.
  auto help = ParseArgs(std::vector<std::string>{"-h", "-", "--", "-o"}, specs);
  ASSERT_TRUE(std::holds_alternative<TParsedArgs>(help));
  EXPECT_TRUE(std::get<TParsedArgs>(help).Has("help"));
  EXPECT_EQ(std::get<TParsedArgs>(help).positional, (std::vector<std::string>{"-", "-o"}));
  // An option declared without a value refuses one instead of ignoring it.
  EXPECT_TRUE(
      std::holds_alternative<std::string>(ParseArgs(std::vector<std::string>{"-h=1"}, specs)));
  EXPECT_TRUE(SameWord("Ti", "tI"));
  EXPECT_FALSE(SameWord("ti", "tip"));
}

// A table of two options and a check of both: what a command's table does.
struct TTableSettings {
  int digit = -1;
  int checks = 0;  // times the nameless row ran
};

// False makes the table refuse the value with the row's message. A refused value leaves the digit
// as it was: "12" is outside 0..9, so value_or gives back the old -1.
bool TakeDigit(const std::string& v, TTableSettings& s) {
  const auto d = IntegerIn(v, 0, 9);
  s.digit = d.value_or(s.digit);
  return d.has_value();
}

// This reads the digit that an earlier row has stored, so its row must stand below that of "digit"
// in the table.
std::optional<std::string> CheckLoud(const TParsedArgs& a, TTableSettings& s) {
  return RefusedIf(a.Has("loud") && s.digit == 0, "--loud goes with a digit 1..9");
}

// Counting comes before the refusal, so a run that refuses is counted too.
std::optional<std::string> CountCheck(const TParsedArgs&, TTableSettings& s) {
  ++s.checks;
  return RefusedIf(s.digit == 7, "7 is refused by the check of both");
}

// Rows are worked through from top to bottom and the first refusal ends the run, so their order
// decides which message the user sees. In the first row, "{}" stands for the refused value, and
// the last text is the refusal when the option is missing.
constexpr TOption<TTableSettings> kTable[] = {
    {"digit", true, TakeDigit, "--digit takes 0..9, not \"{}\"", "needs --digit"},
    {.name = "loud", .check = CheckLoud},
    {.name = "", .check = CountCheck},
    {"help", false}};

TEST(CliOptions, TheTableRefusesWithItsFirstRowsMessageAndTakesTheLastValue) {
  struct Case {
    std::vector<std::string> args;
    const char* refusal;  // nullptr: taken
    int digit;
  };
  // In the case with "x" and then 3 the bad value is not refused, because only the last value of
  // an option reaches its row.
  for (const Case& c : {
           Case{{}, "needs --digit", -1},
           Case{{"--loud"}, "needs --digit", -1},  // the first row's fault first
           Case{{"--digit", "x"}, "--digit takes 0..9, not \"x\"", -1},
           Case{{"--digit", "12", "--loud"}, "--digit takes 0..9, not \"12\"", -1},
           Case{{"--digit=0", "--loud"}, "--loud goes with a digit 1..9", 0},
           Case{{"--digit", "7"}, "7 is refused by the check of both", 7},
           Case{{"--digit", "x", "--digit", "3", "--loud"}, nullptr, 3},
           Case{{"--digit", "3", "--digit=0"}, nullptr, 0},
       }) {
    std::ostringstream out, err;
    const auto parsed = ParseCommandArgs(c.args, kTable, "usage\n", out, err);
    ASSERT_TRUE(std::holds_alternative<TParsedArgs>(parsed)) << err.str();
    TTableSettings s;
    const auto refusal = TakeOptions(std::get<TParsedArgs>(parsed), kTable, s);
    EXPECT_EQ(refusal.value_or("taken"), c.refusal ? c.refusal : "taken");
    // Values taken before a refusal stay in the settings: "--digit=0 --loud" is refused by the
    // second row and still leaves 0. Likewise 7 remains when the nameless row refuses it, the one
    // refusal after which the counter stands at 1.
    EXPECT_EQ(s.digit, c.digit);
    // The nameless row runs once, in its place: not after a refusal above it.
    EXPECT_EQ(s.checks, refusal && s.digit != 7 ? 0 : 1) << refusal.value_or("");
  }
  // A nameless row is no spelling; help and parse errors end as before.
  for (const auto& [args, status, text] :
       {std::tuple{std::vector<std::string>{"--=1"}, kExitUsage, "ruva-cli: unknown option --\n"},
        std::tuple{std::vector<std::string>{"-h", "--digit", "x"}, kExitOk, "usage\n"}}) {
    // "--=1" spells an empty name and must not match the nameless row. In the other case help wins
    // over the bad value "x", since values are looked at only later, by TakeOptions.
    std::ostringstream out, err;
    const auto parsed = ParseCommandArgs(args, kTable, "usage\n", out, err);
    ASSERT_TRUE(std::holds_alternative<int>(parsed));
    EXPECT_EQ(std::get<int>(parsed), status);
    EXPECT_EQ(out.str() + err.str(), text);
  }
  std::ostringstream err;
  EXPECT_EQ(Refuse(err, "no"), kExitUsage);
  EXPECT_EQ(Refuse(err, "file", kExitFile), kExitFile);
  EXPECT_EQ(err.str(), "ruva-cli: no\nruva-cli: file\n");
  // A parser's value goes into the settings; its message is the refusal.
  int number = 1;
  // Into returns the refusal, or nullopt once the value is stored. On a failure the target keeps
  // its old content, as "kept" shows below.
  EXPECT_EQ(Into(std::variant<int, std::string>("bad"), number), "bad");
  EXPECT_EQ(Into(std::variant<int, std::string>(2), number), std::nullopt);
  EXPECT_EQ(number, 2);
  std::string field = "kept";
  EXPECT_EQ(Into(ruva::TResult<std::string>(ruva::Fail("worse")), field), "worse");
  EXPECT_EQ(field, "kept");
  EXPECT_EQ(Into(ruva::TResult<std::string>(std::string("v")), field), std::nullopt);
  EXPECT_EQ(field, "v");
}

}  // namespace
}  // namespace ruva::cli
