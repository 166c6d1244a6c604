// ruva-cli decode on recordings of other tools, each decoded whole at its own
// rate: the real sessions of tests/data/recordings print what sigrok-cli
// prints on them, and so does each of them as VCD (written by sigrok-cli) and
// as Saleae CSV (written here from the session's samples).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>

#include "analyzer/files/RecordingStream.h"
#include "cli/CliFixture.h"
#include "cli/Options.h"
#include "cli/Spawn.h"
#include "support/HostileRecordings.h"
#include "support/Programs.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

namespace ruva::analyzer::srd {
namespace {

using ruva::test::TChild;

// The decoder arguments go unchanged to both programs, so they must be written in a form that both
// understand.
struct TRecording {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  const char* path;  // under tests/data/recordings
  std::vector<std::string> decoders;
};

std::vector<TRecording> Recordings() {
  return {
      {"uart_9600",
       "uart/hello_world/8n1/hello_world_8n1_9600.sr",
       {"-P", "uart:rx=TX:baudrate=9600"}},
      {"uart_two_byte_samples",
       "uart/counter/uart_count_19200_8n1.sr",
       {"-P", "uart:rx=tx:baudrate=19200", "-A", "uart=rx-data"}},
      {"spi_named_channels",
       "spi/allmodes/spi_0x35_cpol0_cpha0_trigger_cs_falling_ok.sr",
       {"-P", "spi:clk=CLK:mosi=MOSI:miso=MISO:cs=CS#"}},
      {"i2c_eeprom_stack",
       "i2c/eeprom_24xx/microchip_24lc02b/hantek_6022be_powerup.sr",
       {"-P", "i2c:scl=SCL:sda=SDA,eeprom24xx"}},
      {"onewire_numbered_channels",
       "onewire/ds18b20/2xds18b20.sr",
       {"-P", "onewire_link:owr=0,onewire_network", "-A", "onewire_network"}},
      {"ir_nec",
       "ir/nec/joy-it_sbc-irc01/joy_it_sbc_irc01_enter_no_repeat.sr",
       {"-P", "ir_nec:ir=IR"}},
  };
}

// RUVA_TEST_DATA must be a string literal: it is joined to the next literal when compiled.
std::string DataPath(const char* path) { return std::string(RUVA_TEST_DATA "/recordings/") + path; }

// The session as a Saleae CSV: a row at the start, at every change and at the
// last sample, at the session's sample times; the channels by their names.
std::uint64_t WriteCsv(const std::string& session, const std::string& csv) {
  auto opened = files::OpenRecording(session);
  EXPECT_TRUE(opened.Ok()) << opened.Error();
  // A function with a result cannot use ASSERT, so the failure is recorded above and the function
  // is left by hand.
  if (!opened) return 0;
  auto& stream = *opened.Value();
  const files::TRecordingHeader& h = stream.Header();
  const std::uint64_t rate = h.sampleRate.value_or(0);
  std::ofstream out(csv);
  out << "Time [s]";
  for (const std::string& n : h.channelNames) out << "," << n;
  out << "\n";
  // The sample last written, empty until there is one. That is how the first sample gets its row
  // without a change before it.
  std::vector<std::uint8_t> last;
  std::uint64_t sample = 0, lastRow = 0;
  // Writes the values held in last, so last must be brought up to date before the call.
  const auto row = [&](std::uint64_t at) {
    char time[64];
    // Nine decimals are nanoseconds: at 1 MHz, sample 1234 becomes 0.001234000.
    std::snprintf(time, sizeof time, "%.9f", static_cast<double>(at) / static_cast<double>(rate));
    out << time;
    // Channel c is bit c % 8 of byte c / 8, so channel 9 is bit 1 of the second byte. This serves
    // sessions with more than one byte a sample.
    for (std::size_t c = 0; c < h.channelNames.size(); ++c)
      out << "," << ((last[c / 8] >> (c % 8)) & 1);
    out << "\n";
    lastRow = at;
  };
  // An empty chunk marks the end. The sample count and the last values live outside the loop, so a
  // change between two chunks is found like one within a chunk.
  for (;;) {
    auto chunk = stream.Next();
    EXPECT_TRUE(chunk.Ok()) << chunk.Error();
    if (!chunk || chunk.Value().empty()) break;
    const auto bytes = chunk.Value();
    // The sample count goes up in the loop header, so samples skipped by the continue below are
    // counted too and the times stay right.
    for (std::size_t at = 0; at < bytes.size(); at += h.unitSize, ++sample) {
      const auto unit = bytes.subspan(at, h.unitSize);
      if (!last.empty() && std::equal(unit.begin(), unit.end(), last.begin())) continue;
      last.assign(unit.begin(), unit.end());
      row(sample);
    }
  }
  // With 1000 samples and the last change at 700, a row at 999 keeps the recording's length. A
  // change at 999 itself has already written that row, and a second one would repeat its time.
  if (sample > 0 && lastRow != sample - 1) row(sample - 1);  // the samples after the last change
  return rate;
}

class DecodeRecording : public ::testing::TestWithParam<TRecording> {
 protected:
  std::string sigrok = ruva::test::FindProgram("sigrok-cli");
  ruva::test::TTempDir dir;

  // A skip in SetUp() keeps the test body from running, so the body may take it that sigrok is a
  // usable path.
  void SetUp() override {
    if (sigrok.empty()) GTEST_SKIP() << "sigrok-cli is not installed (./dev test installs it)";
  }
  // Builds the command line for the current parameter; extra comes last and carries what one
  // format needs, such as --rate for CSV.
  ruva::test::TCliRun Ours(const std::string& file, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"decode", file};
    args.insert(args.end(), GetParam().decoders.begin(), GetParam().decoders.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return ruva::test::RunCli(args);
  }
};

TEST_P(DecodeRecording, PrintsWhatSigrokCliPrintsInEachFormat) {
  const TRecording& r = GetParam();
  const std::string session = DataPath(r.path);
  std::vector<std::string> theirs = {"-i", session};
  theirs.insert(theirs.end(), r.decoders.begin(), r.decoders.end());
  TChild sigrokRun(sigrok, theirs);
  ASSERT_EQ(sigrokRun.Wait(60000), 0) << sigrokRun.Err();
  // Without this, two programs that both print nothing would agree and the test would pass.
  ASSERT_FALSE(sigrokRun.Out().empty());

  const auto fromSession = Ours(session);
  ASSERT_EQ(fromSession.status, 0) << fromSession.err;
  EXPECT_EQ(fromSession.err, "");
  EXPECT_EQ(fromSession.out, sigrokRun.Out());

  // sigrok-cli converts the session itself, so the VCD reader is tried on a file this program did
  // not write.
  TChild toVcd(sigrok, {"-i", session, "-O", "vcd", "-o", dir.File("r.vcd")});
  ASSERT_EQ(toVcd.Wait(60000), 0) << toVcd.Err();
  const auto fromVcd = Ours(dir.File("r.vcd"));
  ASSERT_EQ(fromVcd.status, 0) << fromVcd.err;
  EXPECT_EQ(fromVcd.out, sigrokRun.Out()) << "VCD";

  const std::uint64_t rate = WriteCsv(session, dir.File("r.csv"));
  // The CSV holds times and no sample rate, so the session's rate is handed over to put the
  // samples back where they were.
  const auto fromCsv = Ours(dir.File("r.csv"), {"--rate", std::to_string(rate)});
  ASSERT_EQ(fromCsv.status, 0) << fromCsv.err;
  EXPECT_EQ(fromCsv.out, sigrokRun.Out()) << "CSV";
}

INSTANTIATE_TEST_SUITE_P(Real, DecodeRecording, ::testing::ValuesIn(Recordings()),
                         [](const auto& info) { return std::string(info.param.name); });

// Faults of a recording: the status a script tells them by, one line each.
TEST(DecodeRecordingFaults, EndWithAMessage) {
  ruva::test::TTempDir dir;
  // Neither a zip archive nor VCD or CSV text, so none of the three formats can claim it.
  dir.Write("junk.sr", "not a zip");
  const std::string session = DataPath("uart/hello_world/8n1/hello_world_8n1_9600.sr");
  struct TFault {
    std::vector<std::string> args;
    int status;
    std::string message;  // a part of stderr
  };
  // A path that cannot be read as a recording ends with kExitFile. Arguments that do not suit a
  // readable session end with kExitUsage, and the message then lists the session's own channel
  // name, TX.
  for (const TFault& f : std::vector<TFault>{
           {{dir.File("missing.sr"), "-P", "uart"}, ruva::cli::kExitFile, "cannot open missing.sr"},
           {{dir.Path(), "-P", "uart"}, ruva::cli::kExitFile, "is a folder, not a recording file"},
           {{dir.File("junk.sr"), "-P", "uart"},
            ruva::cli::kExitFile,
            dir.File("junk.sr") + ": not a sigrok session, VCD or Saleae CSV file"},
           {{session, "-P", "uart:rx=RX"},
            ruva::cli::kExitUsage,
            "channel \"rx\" of decoder \"uart\" takes 0..7 or TX of " + session + ", not \"RX\""},
           {{session, "-P", "uart:rx=TX", "--cursors", "0,10"},
            ruva::cli::kExitUsage,
            ": --cursors takes samples of a capture file, not of a recording"}}) {
    std::vector<std::string> args = {"decode"};
    args.insert(args.end(), f.args.begin(), f.args.end());
    const auto run = ruva::test::RunCli(args);
    EXPECT_EQ(run.status, f.status) << f.message;
    EXPECT_NE(run.err.find(f.message), std::string::npos) << run.err;
    // One newline, at the very end. An empty stderr would pass here as well, but it fails the
    // search for the message above.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// Recordings made to hurt a reader, decoded under --timeout 1: each ends with
// one line, a file fault or the decode stopped, in a second or two and in the
// memory of a small decode.
struct THostileDecode {
  const char* name;  // in ruva::test::HostileRecordings()
  int status;
  const char* message;  // a part of the one line on stderr
};

class DecodeHostile : public ::testing::TestWithParam<THostileDecode> {};

TEST_P(DecodeHostile, OneLineInBoundedTimeAndMemory) {
  const THostileDecode& h = GetParam();
  std::string path;
  // The name is made a std::string so that the comparison is by content. A name that matches no
  // recording leaves path empty and stops the test at the check below.
  for (const auto& f : ruva::test::HostileRecordings())
    if (f.name == std::string(h.name)) path = f.path;
  ASSERT_FALSE(path.empty()) << h.name;
  // Run as a child process, so that its memory is counted under RUSAGE_CHILDREN and not mixed with
  // that of the test program.
  TChild ruva(RUVA_CLI_PATH, {"decode", path, "-P", "uart:rx=0:baudrate=115200", "--timeout", "1"});
  ASSERT_EQ(ruva.Wait(30000), h.status) << ruva.Err();
  EXPECT_NE(ruva.Err().find(h.message), std::string::npos) << ruva.Err();
  EXPECT_EQ(ruva.Err().find('\n'), ruva.Err().size() - 1) << ruva.Err();
  // Children count only once they have ended and been waited for, so this must follow Wait(). The
  // peak is that of the largest child so far, which includes those of earlier tests in the same
  // process.
  rusage children{};
  ::getrusage(RUSAGE_CHILDREN, &children);
  // ru_maxrss is in kB on Linux, so the limit is 64 MiB. Sanitizers add memory of their own, which
  // would make the figure meaningless.
  if (!ruva::test::kUnderSanitizers) {
    EXPECT_LT(children.ru_maxrss, 64 * 1024) << "kB at the peak";  // a bomb inflates to 1000 MiB
  }
}

// Two ways to end: input refused while it is read gives kExitFile, and input that is accepted but
// takes too long gives kExitDecoder with the 1.0 s of --timeout 1 in its message.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeHostile,
    ::testing::Values(
        THostileDecode{"Bomb64MiB", ruva::cli::kExitDecoder, "stopped after 1.0 s"},
        THostileDecode{"Bomb1000MiB", ruva::cli::kExitDecoder, "stopped after 1.0 s"},
        THostileDecode{"HugeMetadata", ruva::cli::kExitFile, "the session's metadata is too large"},
        THostileDecode{"OneHertz10MSamples", ruva::cli::kExitDecoder, "stopped after 1.0 s"},
        THostileDecode{"Sparse3GBVcd", ruva::cli::kExitFile, "it is no VCD text"},
        THostileDecode{"CsvTimes9e6s", ruva::cli::kExitFile,
                       "the CSV's times span more than 106 days"},
        THostileDecode{"CsvFarTimes", ruva::cli::kExitDecoder, "stopped after 1.0 s"},
        THostileDecode{"Folder", ruva::cli::kExitFile,
                       "folder.sr is a folder, not a recording file"},
        THostileDecode{"Fifo", ruva::cli::kExitFile, "fifo.vcd is a pipe, not a recording file"},
        THostileDecode{"DevZero", ruva::cli::kExitFile, "zero is a device, not a recording file"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruva::analyzer::srd
