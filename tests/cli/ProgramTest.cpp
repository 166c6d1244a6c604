// ruva-cli and ruva-sim as a shell runs them: output that cannot be written,
// the versions, the spellings of -o, and the remark's character set in the
// file that a capture writes.

#include <gtest/gtest.h>

#include <filesystem>

#include "analyzer/files/CaptureRecord.h"
#include "cli/CliFixture.h"
#include "cli/FileCommands.h"
#include "cli/Spawn.h"

namespace ruva::cli {
namespace {

using ruva::test::RunCli;
using ruva::test::TChild;
using ruva::test::TSimChild;

// A capture of the simulator's counter pattern, written by ruva-cli itself.
class CliProgram : public ::testing::Test {
 protected:
  ruva::test::TTempDir dir;
  TSimChild sim;

  // Returns the error output, so a caller that expects a failure can look at its message. It uses
  // EXPECT because gtest's ASSERT macros work only in functions returning void.
  std::string Capture(const std::vector<std::string>& extra, int expectedStatus = 0) {
    std::vector<std::string> args{"capture", "--port", sim.Device(), "--test-pattern", "counter"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = RunCli(args);
    EXPECT_EQ(r.status, expectedStatus) << r.err;
    return r.err;
  }
  std::string RemarkOf(const std::string& path) {
    auto l = LoadCaptureFile(path);
    // A load error is returned in parentheses in place of the remark, so the failed comparison
    // shows the reason.
    if (!std::holds_alternative<TLoadedCapture>(l)) return "(" + std::get<std::string>(l) + ")";
    return std::get<TLoadedCapture>(l).record.Remarks.Str();
  }
};

TEST_F(CliProgram, AStandardOutputThatFailsIsReportedAndFails) {
  // On Linux each write to /dev/full fails with "No space left on device".
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string file = dir.File("c.DAT");
  // Made first, with a working output, because most of the commands below read this file.
  Capture({"-o", file});
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"dump", file},
                                             {"info", file},
                                             {"i2c", file, file},
                                             {"lcd", file, "--screen"},
                                             {"measure", file},
                                             {"export", file, "--csv", "-"},
                                             {"pulse"},
                                             {"pulse", "--help"},
                                             {"--help"},
                                             {"--version"}}) {
    // The shell is there only for the redirection. The program's path becomes $0 and its arguments
    // "$@", so no name needs quoting. exec replaces the shell, so the status below is the
    // program's own.
    std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" > /dev/full", RUVA_CLI_PATH};
    shell.insert(shell.end(), args.begin(), args.end());
    TChild cli("/bin/sh", shell);
    EXPECT_EQ(cli.Wait(10000), 4) << args[0];
    // The whole error output is compared: one message, once, and nothing else.
    EXPECT_EQ(cli.Err(), "ruva-cli: cannot write to standard output: No space left on device\n")
        << args[0];
  }
}

TEST_F(CliProgram, BothProgramsNameTheirVersion) {
  TChild cli(RUVA_CLI_PATH, {"--version"});
  EXPECT_EQ(cli.Wait(), 0);
  EXPECT_EQ(cli.Out(), "ruva-cli " RUVA_VERSION "\n");
  TChild simVersion(RUVA_SIM_PATH, {"--version"});
  EXPECT_EQ(simVersion.Wait(), 0);
  EXPECT_EQ(simVersion.Out(), "ruva-sim " RUVA_VERSION "\n");
}

TEST_F(CliProgram, TheLastOutputGivenCountsInEitherSpelling) {
  // Both spellings set the same option, so the later -o replaces --output and e.DAT is never
  // written.
  Capture({"--output", dir.File("e.DAT"), "-o", dir.File("f.DAT")});
  EXPECT_FALSE(std::filesystem::exists(dir.File("e.DAT")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("f.DAT")));
  Capture({"-o=" + dir.File("g.DAT")});
  EXPECT_TRUE(std::filesystem::exists(dir.File("g.DAT")));
  Capture({"--output=" + dir.File("h.DAT")});
  EXPECT_TRUE(std::filesystem::exists(dir.File("h.DAT")));
}

TEST_F(CliProgram, TheRemarkIsStoredInCodePage1252AndCountedInCharacters) {
  Capture({"--remark", "5 \u20AC \u201Eok\u201C\nzwei \u4E2D", "-o", dir.File("r.DAT")});
  // The euro sign becomes 0x80 and the quotation marks 0x84 and 0x93. The line feed is stored as
  // CR LF, and the Chinese character, which code page 1252 lacks, as a question mark.
  EXPECT_EQ(RemarkOf(dir.File("r.DAT")), "5 \x80 \x84ok\x93\r\nzwei ?");
  std::string euros;
  // A euro sign takes three bytes in UTF-8, so these are 765 bytes but 255 characters; a limit
  // counted in bytes would refuse them.
  for (int i = 0; i < 255; ++i) euros += "\u20AC";
  Capture({"--remark", euros, "-o", dir.File("full.DAT")});
  EXPECT_EQ(RemarkOf(dir.File("full.DAT")), std::string(255, '\x80'));
  // One character more, 256, is refused as a wrong option and not cut short, and no file is
  // written.
  EXPECT_NE(
      Capture({"--remark", euros + "x", "-o", dir.File("over.DAT")}, 2).find("255 characters"),
      std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("over.DAT")));
}

}  // namespace
}  // namespace ruva::cli
