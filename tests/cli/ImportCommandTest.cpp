// ruva-cli import: a recording in, a capture file out, or one clear message
// and no file.

#include <gtest/gtest.h>

#include "analyzer/files/Export.h"
#include "analyzer/files/Import.h"
#include "cli/CliFixture.h"
#include "support/HostileRecordings.h"

namespace ruva::test {
namespace {

// The trailing slash belongs to the value, since paths are simply appended. kMcp is built from
// this string and must stay below it: within one source file such objects are initialised in the
// order they are written.
const std::string kRecordings = std::string(RUVA_TEST_DATA) + "/recordings/";
const std::string kMcp = kRecordings + "i2c/microchip_mcp23017/mcp23017_counter_a_write.sr";

TEST(CliImport, RealI2cRecordingGivesItsTransactions) {
  TTempDir dir;
  const std::string out = dir.File("mcp.DAT");
  // Its SDA has 1 us glitches: the 2 us clock needs --force.
  const TCliRun refused = RunCli({"import", kMcp, "-o", out, "--channels", "SCL,SDA"});
  // The refusal must name the option that helps and must leave no file, so that the file found
  // later can come only from the second run.
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--force"), std::string::npos);
  EXPECT_FALSE(dir.Exists("mcp.DAT"));

  // Sample 9975 is reported as 9.975 ms, so the recording has one sample per microsecond, and at a
  // period of 2 us a glitch of 1 us can fall between two samples.
  const TCliRun run = RunCli(
      {"import", kMcp, "-o", out, "--channels", "SCL,SDA", "--start-sample", "9975", "--force"});
  ASSERT_EQ(run.status, 0) << run.err;
  const TCliRun info = RunCli({"info", out});
  EXPECT_NE(info.out.find("imported from mcp23017_counter_a_write.sr, start 9.975 ms, period 2 us"),
            std::string::npos)
      << info.out;
  // The decoder prints the address byte as sent: 0x20 shifted left by one with a write bit of 0 is
  // 0x40, or 64.
  const TCliRun i2c = RunCli({"i2c", out});
  // As sigrok-cli decodes it: address 0x20 written 00 00, then 01 00.
  EXPECT_NE(
      i2c.out.find(" START[1]\t@ 24us\n  ADDRESS[0]\t064 40 01000000  ACK\n"
                   "  Wr.BYTE[1]\t000 00 00000000  ACK\n  Wr.BYTE[2]\t000 00 00000000  ACK\n"),
      std::string::npos)
      << i2c.out;
  EXPECT_NE(
      i2c.out.find("  ADDRESS[0]\t064 40 01000000  ACK\n  Wr.BYTE[1]\t001 01 00000001  ACK\n"),
      std::string::npos);
}

TEST(CliImport, OurOwnVcdComesBackWhole) {
  TTempDir dir;
  ruva::analyzer::TAnalyzerState s;
  // The value grows by 7 or 8 with each sample, so neighbours always differ and a sample lost,
  // doubled or shifted on the way would show.
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
    s.Samples[i] = static_cast<std::uint8_t>(i * 37 / 5);
  // 20 counts of 0.5 us are the 10 us of SampleTime; the import is then asked for the same clock,
  // so each sample must come back as exactly one.
  s.ClockDivider = 20;
  s.ClockRange = 2;
  s.SampleTime = 10;
  dir.Write("a.vcd", ruva::analyzer::files::VcdText(CaptureOf(s)));
  const TCliRun run =
      RunCli({"import", dir.File("a.vcd"), "--output", dir.File("a.DAT"), "--clock", "10 us"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string bytes = dir.Read("a.DAT");
  // The size is asserted first because substr throws when the text is shorter than its start
  // position. The 2048 samples begin at byte 25 of the record; only they are compared, as the
  // import writes a remark of its own.
  ASSERT_EQ(bytes.size(), ruva::analyzer::files::kCaptureRecordSize);
  EXPECT_EQ(bytes.substr(25, 2048), std::string(s.Samples.begin(), s.Samples.end()));
}

struct TImportFault {
  const char* name;
  std::vector<std::string> extra;
  const char* file;  // in the temp dir, or a recording
  int status;
  const char* message;
};

class CliImportFaults : public ::testing::TestWithParam<TImportFault> {};

TEST_P(CliImportFaults, SayWhyAndWriteNothing) {
  TTempDir dir;
  dir.Write("junk.txt", "nothing to see\n");
  // A well-formed VCD header whose only variable is a 64-bit real, so the file is recognised and
  // then refused for having no usable signal.
  dir.Write("novcd.vcd", "$var real 64 ! v $end\n$enddefinitions $end\n");
  // A name with a slash is taken from the recordings, one without from the temporary folder.
  // "gone.sr" therefore points to a file there that nobody has written.
  const std::string file = std::string(GetParam().file).find('/') == std::string::npos
                               ? dir.File(GetParam().file)
                               : kRecordings + GetParam().file;
  std::vector<std::string> args{"import", file, "-o", dir.File("out.DAT")};
  args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
  const TCliRun run = RunCli(args);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_FALSE(dir.Exists("out.DAT"));
}

// Status 4 is for a file that cannot be used, 2 for options that do not fit a good file. In
// PeriodTooLong a bit at 9600 baud lasts about 104 us, far less than the 1 ms asked for, so
// sampling would lose it.
INSTANTIATE_TEST_SUITE_P(
    Table, CliImportFaults,
    ::testing::Values(
        TImportFault{
            "NotARecording", {}, "junk.txt", 4, "not a sigrok session, VCD or Saleae CSV file"},
        TImportFault{"Missing", {}, "gone.sr", 4, "cannot open"},
        TImportFault{"NoOneBitSignal", {}, "novcd.vcd", 4, "no 1-bit signal"},
        TImportFault{"StartBeyondEnd",
                     {"--start", "10 s"},
                     "uart/hello_world/8n1/hello_world_8n1_9600.sr",
                     2,
                     "beyond the end"},
        TImportFault{"NineChannels",
                     {"--channels", "TX,TX,TX,TX,TX,TX,TX,TX,TX"},
                     "uart/hello_world/8n1/hello_world_8n1_9600.sr",
                     2,
                     "more than eight"},
        TImportFault{"UnknownChannel",
                     {"--channels", "MOSI"},
                     "uart/hello_world/8n1/hello_world_8n1_9600.sr",
                     2,
                     "no channel \"MOSI\""},
        TImportFault{"ClockNotInTheList",
                     {"--clock", "3 us"},
                     "uart/hello_world/8n1/hello_world_8n1_9600.sr",
                     2,
                     "not a period of the clock list"},
        TImportFault{"PeriodTooLong",
                     {"--clock", "1 ms"},
                     "uart/hello_world/8n1/hello_world_8n1_9600.sr",
                     2,
                     "shorter than the period"},
        TImportFault{"StartAndStartSample",
                     {"--start", "0", "--start-sample", "1"},
                     "uart/hello_world/8n1/hello_world_8n1_9600.sr",
                     2,
                     "not both"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruva::test

namespace ruva::test {
namespace {

// stderr is merged into the result, and the exit status is dropped. If sigrok-cli cannot be run,
// the text holds the shell's complaint, which the failing check then prints.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(CliExportSigrok, SessionOpensInSigrokCliAndImportsBackWhole) {
  TTempDir dir;
  ruva::analyzer::TAnalyzerState s;
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
    s.Samples[i] = static_cast<std::uint8_t>((i / 3) ^ (i / 11));
  // 200 counts of 0.5 us give 100 us, hence the 10000 samples per second expected from sigrok-cli.
  s.ClockDivider = 200;  // 100 us
  s.ClockRange = 2;
  s.SampleTime = 100;
  dir.Write("a.DAT", CaptureFileBytes(s));
  // The presets "i2c" and "lcd" name only the lines they know; the others keep their CH names. An
  // empty place in a list does the same: "TX,,RX" leaves CH1 alone and renames CH2.
  for (const auto& [names, expected] :
       {std::pair<std::string, std::vector<std::string>>{"", {"CH0", "CH7"}},
        {"i2c", {"SCL", "SDA", "CH2"}},
        {"lcd", {"E", "RS", "RW", "D4", "D7"}},
        {"TX,,RX", {"TX", "CH1", "RX", "CH3"}}}) {
    SCOPED_TRACE(names);
    std::vector<std::string> args{"export", dir.File("a.DAT"), "--sr", dir.File("a.sr")};
    // For the empty entry the option is left out altogether, which tests the default names and not
    // an empty list.
    if (!names.empty()) args.insert(args.end(), {"--names", names});
    const TCliRun run = RunCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string show = Shell("sigrok-cli -i '" + dir.File("a.sr") + "' --show");
    EXPECT_NE(show.find("Samplerate: 10000"), std::string::npos) << show;
    for (const auto& n : expected)
      EXPECT_NE(show.find("- " + n + ": logic"), std::string::npos) << show;
  }
  // a.sr was rewritten in each round and now holds the names TX, CH1, RX and so on; the import
  // must put such channels back on their old bits.
  const TCliRun back =
      RunCli({"import", dir.File("a.sr"), "-o", dir.File("b.DAT"), "--clock", "100 us"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(dir.Read("b.DAT").substr(25, 2048), dir.Read("a.DAT").substr(25, 2048));
  // Nine names for eight channels are an error in the arguments and not cut down to eight.
  EXPECT_EQ(RunCli({"export", dir.File("a.DAT"), "--sr", dir.File("c.sr"), "--names",
                    "1,2,3,4,5,6,7,8,9"})
                .status,
            2);
}

}  // namespace
}  // namespace ruva::test

namespace ruva::test {
namespace {

// The hostile files through ruva-cli import: a clear message and no file, or
// a capture, each in bounded memory (the readers' own test measures it).
struct THostileImport {
  const char* name;
  std::vector<std::string> extra;
  int status;
  const char* message;  // in the errors, or in the output
};

class CliImportHostile : public ::testing::TestWithParam<THostileImport> {};

TEST_P(CliImportHostile, ClearMessageOrACapture) {
  std::string path;
  // The cases know a recording by its name only, so that the table need not know paths; a name
  // with no match leaves the path empty and stops the test at the assertion below.
  for (const auto& f : HostileRecordings())
    if (f.name == std::string(GetParam().name)) path = f.path;
  ASSERT_FALSE(path.empty());
  TTempDir dir;
  std::vector<std::string> args{"import", path, "-o", dir.File("out.DAT")};
  args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
  const TCliRun run = RunCli(args);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  // Both streams are searched together, because refusals go to stderr while the start and period
  // of a successful import are reported on stdout.
  EXPECT_NE((run.err + run.out).find(GetParam().message), std::string::npos) << run.err << run.out;
  // The file must exist exactly when the import succeeded; a failure halfway may not leave a
  // partial one.
  EXPECT_EQ(dir.Exists("out.DAT"), GetParam().status == 0);
}

// A signed 64-bit count of picoseconds ends after about 9.22 million seconds, or 106.7 days, which
// agrees with the limit in the messages. Ten million samples at 1 Hz would last 115.7 days and are
// refused; with --rate 1000000 the same samples last 10 s and are accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, CliImportHostile,
    ::testing::Values(
        // Alternating samples: one-sample pulses, refused at 2 us unless forced.
        THostileImport{"Bomb64MiB", {}, 2, "shortest pulse, 1 us, is shorter than the period 2 us"},
        THostileImport{"Bomb64MiB", {"--force"}, 0, "start 0 s, period 2 us"},
        THostileImport{"Bomb1000MiB", {"--force"}, 0, "start 0 s, period 2 us"},
        THostileImport{"HugeMetadata", {}, 4, "the session's metadata is too large"},
        THostileImport{
            "OneHertz10MSamples", {}, 4, "longer than the 106 days an import can time (--rate HZ"},
        THostileImport{"OneHertz10MSamples", {"--rate", "1000000"}, 0, "period 200 us"},
        THostileImport{"Sparse3GBVcd", {}, 4, "no VCD text"},
        THostileImport{"CsvTimes9e6s", {}, 4, "the CSV's times span more than 106 days"},
        THostileImport{"CsvFarTimes", {}, 0, "period 16 ms"},
        THostileImport{"Folder", {}, 4, "folder.sr is a folder, not a recording file"},
        THostileImport{"Fifo", {}, 4, "fifo.vcd is a pipe, not a recording file"},
        THostileImport{"DevZero", {}, 4, "zero is a device, not a recording file"}),
    [](const auto& info) {
      // Names within a suite must be unique, and some recordings appear twice. The number of extra
      // arguments tells them apart: "Bomb64MiB" and "Bomb64MiBWith1". Two rows for one recording
      // with equally many extras would clash.
      return std::string(info.param.name) +
             (info.param.extra.empty() ? "" : "With" + std::to_string(info.param.extra.size()));
    });

// The defaults on real recordings of boards.
TEST(CliImportDefaults, RealRecordingsGiveTheirTraffic) {
  TTempDir dir;
  // The EEPROM's board powers up with a glitch at 7 ms; its traffic begins at 78.7 ms.
  const TCliRun eeprom =
      RunCli({"import", kRecordings + "i2c/eeprom_24xx/microchip_24lc02b/hantek_6022be_powerup.sr",
              "-o", dir.File("e.DAT")});
  ASSERT_EQ(eeprom.status, 0) << eeprom.err;
  // The start must skip the glitch: 78.201375 ms plus the 518 us at which the decoder finds the
  // first START is 78.719 ms, where the traffic begins. The window of 2048 samples at 2 us lasts
  // 4.096 ms, so a start at the glitch would miss it.
  EXPECT_NE(eeprom.out.find("start 78.201375 ms, period 2 us"), std::string::npos) << eeprom.out;
  EXPECT_NE(eeprom.out.find("CH0=SCL CH1=SDA"), std::string::npos) << eeprom.out;
  EXPECT_NE(RunCli({"i2c", dir.File("e.DAT")})
                .out.find(" START[1]\t@ 518us\n  ADDRESS[0]\t161 A1 10100001  ACK\n"),
            std::string::npos);

  // The character display: its channels by name on the analyzer's inputs.
  const TCliRun lcd =
      RunCli({"import", kRecordings + "display/hd44780/hd44780-blink.sr", "-o", dir.File("h.DAT")});
  ASSERT_EQ(lcd.status, 0) << lcd.err;
  // The recording has no signal for CH2 and CH3, and those inputs stay free; the data lines must
  // not move down into the gap, or the LCD decoder would read the wrong bits.
  EXPECT_NE(lcd.out.find("(0.0205 % of the file; CH0=E CH1=RS CH4=D4 CH5=D5 CH6=D6 CH7=D7)"),
            std::string::npos)
      << lcd.out;
  EXPECT_NE(RunCli({"lcd", dir.File("h.DAT")}).out.find(" Wr.CTRL-Reg.:0x3\n Wr.CTRL-Reg.:0x2\n"),
            std::string::npos);

  // A session that says 1 Hz: the rate is said to look wrong, and --rate rescues it.
  const std::string ltc = kRecordings + "i2c/ltc2607/ltc2607_write_dac.sr";
  // 5000000 s are about 58 days, which is below the limit of 106 days, so the span alone does not
  // refuse this file and the warning has to point out the odd rate.
  const TCliRun wrong = RunCli({"import", ltc, "-o", dir.File("l.DAT")});
  EXPECT_NE(wrong.err.find(
                "the file's rate of 1 Hz looks wrong: its 5000000 samples would last 5000000 s"),
            std::string::npos)
      << wrong.err;
  // At 500000 Hz the same samples last 10 s. A rate given by the user replaces the file's, so the
  // warning must be gone and stderr empty.
  const TCliRun rescued = RunCli({"import", ltc, "-o", dir.File("l.DAT"), "--rate", "500000"});
  ASSERT_EQ(rescued.status, 0) << rescued.err;
  EXPECT_EQ(rescued.err, "");
  EXPECT_NE(RunCli({"i2c", dir.File("l.DAT")})
                .out.find("  ADDRESS[0]\t230 E6 11100110  ACK\n  Wr.BYTE[1]\t049 31"),
            std::string::npos);
  EXPECT_EQ(RunCli({"import", ltc, "-o", dir.File("l.DAT"), "--rate", "fast"}).status, 2);
}

// A UART line sending "Hello World!\r\n" three times, as a recorder at
// 625 kHz writes it: a session with one channel, TX, idle high before and after.
void WriteHelloWorld(const std::string& path, int baud) {
  constexpr double kRate = 625'000;
  std::vector<bool> line;
  // Appends a steady level; 0.05 s at 625 kHz are 31250 samples.
  auto hold = [&](double seconds, bool level) {
    line.insert(line.end(), static_cast<std::size_t>(seconds * kRate), level);
  };
  hold(0.05, true);
  // Each character takes ten bits: a low start bit, eight data bits from the lowest up, and a high
  // stop bit. "H", 0x48, goes out as 0, 00010010, 1. The three texts of 14 characters make 420
  // bits.
  std::vector<bool> bits;
  for (int n = 0; n < 3; ++n)
    for (char c : std::string("Hello World!\r\n")) {
      bits.push_back(false);
      for (int b = 0; b < 8; ++b) bits.push_back((c >> b) & 1);
      bits.push_back(true);
    }
  // The samples per bit are kept as a fraction, about 65.1 at 9600 baud, and each sample looks up
  // its bit by division. Rounding the bit length instead would add up to a growing error over the
  // 420 bits.
  const double perBit = kRate / baud;
  const std::size_t at = line.size();
  // Rounding the length down keeps the index inside bits: the last i divided by perBit is still
  // below bits.size().
  line.resize(at + static_cast<std::size_t>(bits.size() * perBit), true);
  for (std::size_t i = 0; i < line.size() - at; ++i)
    line[at + i] = bits[static_cast<std::size_t>(i / perBit)];
  hold(0.05, true);
  // Rounded up to whole blocks of 1 MiB, the unit in which the session is written.
  const std::size_t mib = (line.size() + (1 << 20) - 1) >> 20;
  WriteSession(path, "samplerate=625 kHz\ntotal probes=8\nprobe1=TX\nunitsize=1\n", 1, mib,
               [&](std::vector<char>& b, std::size_t m) {
                 for (std::size_t i = 0; i < b.size(); ++i) {
                   // The position in the whole recording: block m starts at m times 1 MiB. Past
                   // the end of the line the level stays high, which a UART reads as idle.
                   const std::size_t k = (m << 20) + i;
                   b[i] = static_cast<char>(k < line.size() ? line[k] : true);
                 }
               });
}

TEST(CliImportDefaults, UartHelloWorldDecodesAtEveryBaudRate) {
  TTempDir dir;
  // The default period has to suit both ends of this range. At 1200 baud the 120 bits of "Hello
  // World!" last 100 ms, so 2048 samples must be at least 49 us apart; at 57600 baud a bit lasts
  // only 17.4 us.
  for (int baud : {1200, 2400, 4800, 9600, 19200, 38400, 57600}) {
    SCOPED_TRACE(baud);
    WriteHelloWorld(dir.File("hello.sr"), baud);
    for (const std::string& file :
         {dir.File("hello.sr"), kRecordings + "uart/hello_world/8n1/hello_world_8n1_9600.sr"}) {
      if (file != dir.File("hello.sr") && baud != 9600)
        continue;  // the real recording is at 9600 baud
      const TCliRun run = RunCli({"import", file, "-o", dir.File("h.DAT")});
      ASSERT_EQ(run.status, 0) << run.err;
      const TCliRun decoded = RunCli(
          {"decode", dir.File("h.DAT"), "-P",
           "uart:rx=0:baudrate=" + std::to_string(baud) + ":format=ascii", "-A", "uart=rx-data"});
      ASSERT_EQ(decoded.status, 0) << decoded.err;
      std::string text;
      // Joins what follows "uart-1: ", a mark of eight characters, up to the end of each line,
      // since the decoder prints its annotations one per line and the text can be searched only in
      // one piece.
      for (std::size_t at = 0; (at = decoded.out.find("uart-1: ", at)) != std::string::npos;
           at += 8)
        text += decoded.out.substr(at + 8, decoded.out.find('\n', at) - at - 8);
      EXPECT_NE(text.find("Hello World!"), std::string::npos) << run.out << "\n" << text;
    }
  }
}

// Our own exports, imported with the defaults, give back the same capture.
TEST(CliImportDefaults, OurOwnExportsComeBackIdentical) {
  TTempDir dir;
  // Divider, range and the period they make in microseconds: a count is worth 0.5 us in range 2, 4
  // us in range 3 and 64 us in range 5, so 250 counts give 1000 or 16000 us.
  for (const auto& [divider, range, us] :
       {std::tuple{4, 2, 2}, {20, 2, 10}, {250, 3, 1000}, {250, 5, 16000}}) {
    SCOPED_TRACE(us);
    ruva::analyzer::TAnalyzerState s;
    // Bit 0 changes every 3 samples, bit 1 every 7, and bit 7 is high from 500 to 1499. With no
    // one-sample pulses inside, the import can find the period by itself, without --clock or
    // --force.
    for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
      s.Samples[i] = static_cast<std::uint8_t>(((i / 3) % 2) | (((i / 7) % 2) << 1) |
                                               ((i >= 500 && i < 1500) << 7));
    s.ClockDivider = static_cast<std::uint8_t>(divider);
    s.ClockRange = static_cast<std::uint8_t>(range);
    s.SampleTime = us;
    dir.Write("a.DAT", CaptureFileBytes(s));
    ASSERT_EQ(RunCli({"export", dir.File("a.DAT"), "--vcd", dir.File("a.vcd"), "--csv",
                      dir.File("a.csv"), "--sr", dir.File("a.sr")})
                  .status,
              0);
    for (const char* ext : {"vcd", "csv", "sr"}) {
      SCOPED_TRACE(ext);
      const TCliRun run =
          RunCli({"import", dir.File(std::string("a.") + ext), "-o", dir.File("b.DAT")});
      ASSERT_EQ(run.status, 0) << run.err;
      // The widening to 64 bits comes before the multiplication: 16000 us are 16,000,000,000 ps,
      // too much for a 32-bit int.
      EXPECT_NE(run.out.find("start 0 s, period " +
                             ruva::analyzer::files::FormatTimePs(std::int64_t{us} * 1'000'000)),
                std::string::npos)
          << run.out;
      EXPECT_EQ(dir.Read("b.DAT").substr(25, 2048), dir.Read("a.DAT").substr(25, 2048));
    }
  }
}

}  // namespace
}  // namespace ruva::test
