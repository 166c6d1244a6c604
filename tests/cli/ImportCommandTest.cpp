// ruva-cli import: a recording in, a capture file out, or one clear message
// and no file.

#include <gtest/gtest.h>

#include "analyzer/files/Export.h"
#include "cli/CliFixture.h"

namespace ruva::test {
namespace {

const std::string kRecordings = std::string(RUVA_TEST_DATA) + "/recordings/";
const std::string kMcp = kRecordings + "i2c/microchip_mcp23017/mcp23017_counter_a_write.sr";

TEST(CliImport, RealI2cRecordingGivesItsTransactions) {
  TTempDir dir;
  const std::string out = dir.File("mcp.DAT");
  // Its SDA has 1 us glitches: the 2 us clock needs --force.
  const TCliRun refused = RunCli({"import", kMcp, "-o", out, "--channels", "SCL,SDA"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--force"), std::string::npos);
  EXPECT_FALSE(dir.Exists("mcp.DAT"));

  const TCliRun run =
      RunCli({"import", kMcp, "-o", out, "--channels", "SCL,SDA", "--start-sample", "9975", "--force"});
  ASSERT_EQ(run.status, 0) << run.err;
  const TCliRun info = RunCli({"info", out});
  EXPECT_NE(info.out.find("imported from mcp23017_counter_a_write.sr, start 9.975 ms, period 2 us"),
            std::string::npos)
      << info.out;
  const TCliRun i2c = RunCli({"i2c", out});
  // As sigrok-cli decodes it: address 0x20 written 00 00, then 01 00.
  EXPECT_NE(i2c.out.find(" START[1]\t@ 24us\n  ADDRESS[0]\t064 40 01000000  ACK\n"
                         "  Wr.BYTE[1]\t000 00 00000000  ACK\n  Wr.BYTE[2]\t000 00 00000000  ACK\n"),
            std::string::npos)
      << i2c.out;
  EXPECT_NE(i2c.out.find("  ADDRESS[0]\t064 40 01000000  ACK\n  Wr.BYTE[1]\t001 01 00000001  ACK\n"),
            std::string::npos);
}

TEST(CliImport, OurOwnVcdComesBackWhole) {
  TTempDir dir;
  ruva::analyzer::TAnalyzerState s;
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i) s.Samples[i] = static_cast<std::uint8_t>(i * 37 / 5);
  s.ClockDivider = 20;
  s.ClockRange = 2;
  s.SampleTime = 10;
  dir.Write("a.vcd", ruva::analyzer::files::VcdText(s));
  const TCliRun run = RunCli({"import", dir.File("a.vcd"), "--output", dir.File("a.DAT"), "--clock", "10 us"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string bytes = dir.Read("a.DAT");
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
  dir.Write("novcd.vcd", "$var real 64 ! v $end\n$enddefinitions $end\n");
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

INSTANTIATE_TEST_SUITE_P(
    Table, CliImportFaults,
    ::testing::Values(
        TImportFault{"NotARecording", {}, "junk.txt", 4, "not a sigrok session, VCD or Saleae CSV file"},
        TImportFault{"Missing", {}, "gone.sr", 4, "cannot open"},
        TImportFault{"NoOneBitSignal", {}, "novcd.vcd", 4, "no 1-bit signal"},
        TImportFault{"StartBeyondEnd", {"--start", "10 s"}, "uart/hello_world/8n1/hello_world_8n1_9600.sr", 2,
                     "beyond the end"},
        TImportFault{"NineChannels",
                     {"--channels", "TX,TX,TX,TX,TX,TX,TX,TX,TX"},
                     "uart/hello_world/8n1/hello_world_8n1_9600.sr",
                     2,
                     "more than eight"},
        TImportFault{"UnknownChannel", {"--channels", "MOSI"}, "uart/hello_world/8n1/hello_world_8n1_9600.sr", 2,
                     "no channel \"MOSI\""},
        TImportFault{"ClockNotInTheList", {"--clock", "3 us"}, "uart/hello_world/8n1/hello_world_8n1_9600.sr", 2,
                     "not a period of the clock list"},
        TImportFault{"PeriodTooLong", {"--clock", "1 ms"}, "uart/hello_world/8n1/hello_world_8n1_9600.sr", 2,
                     "shorter than the period"},
        TImportFault{"StartAndStartSample", {"--start", "0", "--start-sample", "1"},
                     "uart/hello_world/8n1/hello_world_8n1_9600.sr", 2, "not both"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruva::test

namespace ruva::test {
namespace {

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
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i) s.Samples[i] = static_cast<std::uint8_t>((i / 3) ^ (i / 11));
  s.ClockDivider = 200;  // 100 us
  s.ClockRange = 2;
  s.SampleTime = 100;
  dir.Write("a.DAT", CaptureFileBytes(s));
  for (const auto& [names, expected] :
       {std::pair<std::string, std::vector<std::string>>{"", {"CH0", "CH7"}},
        {"i2c", {"SCL", "SDA", "CH2"}},
        {"lcd", {"E", "RS", "RW", "D4", "D7"}},
        {"TX,,RX", {"TX", "CH1", "RX", "CH3"}}}) {
    SCOPED_TRACE(names);
    std::vector<std::string> args{"export", dir.File("a.DAT"), "--sr", dir.File("a.sr")};
    if (!names.empty()) args.insert(args.end(), {"--names", names});
    const TCliRun run = RunCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string show = Shell("sigrok-cli -i '" + dir.File("a.sr") + "' --show");
    EXPECT_NE(show.find("Samplerate: 10000"), std::string::npos) << show;
    for (const auto& n : expected) EXPECT_NE(show.find("- " + n + ": logic"), std::string::npos) << show;
  }
  const TCliRun back = RunCli({"import", dir.File("a.sr"), "-o", dir.File("b.DAT"), "--clock", "100 us"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(dir.Read("b.DAT").substr(25, 2048), dir.Read("a.DAT").substr(25, 2048));
  EXPECT_EQ(RunCli({"export", dir.File("a.DAT"), "--sr", dir.File("c.sr"), "--names", "1,2,3,4,5,6,7,8,9"}).status, 2);
}

}  // namespace
}  // namespace ruva::test
