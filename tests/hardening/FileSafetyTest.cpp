// Files written by ruva-cli and ruva-sim, run as processes: a link planted
// under a side file's old name never turns the write onto another file, a
// link to the file stays a link, names of 251..255 bytes and paths of 300
// characters and more are written.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "cli/Spawn.h"
#include "hardening/BadInput.h"
#include "hardening/Process.h"
#include "link/PortMap.h"
#include "support/TempDir.h"

namespace ruva::test {
namespace {

namespace fs = std::filesystem;

std::string Cli() { return (fs::path(RUVA_BIN_DIR) / "ruva-cli").string(); }

// A file of someone else's that a planted link points at.
struct TVictim {
  // A folder of its own, so that a file created through a planted link shows up here and is not
  // mistaken for output in the test's own folder.
  TTempDir folder;
  TVictim() { folder.Write("victim", "precious"); }
  std::string Path() const { return folder.File("victim"); }
  // Two checks for two kinds of damage: the content shows a write through a link to the file
  // itself, the listing shows a new file made beside it.
  void ExpectUntouched() const {
    EXPECT_EQ(folder.Read("victim"), "precious");
    EXPECT_EQ(Listing(folder.Path()), std::set<std::string>{"victim"});
  }
};

// Both links use the output's name plus ".part". One points at a file that exists, the other at a
// name that does not, so overwriting and creating through a link are both covered.
TEST(CliFileSafety, ExportPassesOverALinkPlantedUnderTheOldSideName) {
  TTempDir dir, scratch;
  TVictim victim;
  WriteBytes(dir.File("good.DAT"), GoodCaptureRecord());
  fs::create_symlink(victim.Path(), dir.File("out.vcd.part"));
  // A dangling link: a plain open for writing would follow it and create "created" in the victim's
  // folder, where ExpectUntouched finds a second name.
  fs::create_symlink(victim.folder.File("created"), dir.File("out.csv.part"));
  const TRunResult r =
      RunProgram(Cli(), {"export", "good.DAT", "--vcd", "out.vcd", "--csv", "out.csv"}, dir.Path(),
                 scratch.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  victim.ExpectUntouched();
  EXPECT_NE(dir.Read("out.vcd").find("$timescale"), std::string::npos);
  EXPECT_NE(dir.Read("out.csv").find("CH0"), std::string::npos);
  // The planted link must also survive with its target unchanged; the exact listing below then
  // proves that no other side file stays behind.
  EXPECT_EQ(fs::read_symlink(dir.File("out.vcd.part")), victim.Path());
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"good.DAT", "out.csv", "out.csv.part",
                                                        "out.vcd", "out.vcd.part"}));
}

TEST(CliFileSafety, ALinkedOutputStaysALinkAndItsFileIsReplaced) {
  TTempDir dir, real, scratch;
  WriteBytes(dir.File("good.DAT"), GoodCaptureRecord());
  real.Write("out.csv", "old");
  fs::create_symlink(real.File("out.csv"), dir.File("out.csv"));
  const TRunResult r =
      RunProgram(Cli(), {"export", "good.DAT", "--csv", "out.csv"}, dir.Path(), scratch.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Renaming a finished file onto the link's own name would turn it into a regular file and leave
  // "old" in the real folder; this check and the next tell the two outcomes apart.
  EXPECT_TRUE(fs::is_symlink(dir.File("out.csv")));
  EXPECT_NE(real.Read("out.csv"), "old");
  EXPECT_NE(real.Read("out.csv").find("CH0"), std::string::npos);
  EXPECT_EQ(Listing(real.Path()), std::set<std::string>{"out.csv"}) << "nothing left beside it";
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"good.DAT", "out.csv"}));
}

// 255 bytes is the usual Linux limit for one name. With ".part" added, 250 bytes would still fit
// (255), but 251 gives 256, so the lengths start there.
TEST(CliFileSafety, NamesOf251To255BytesAndAPathOf300Characters) {
  TTempDir dir, scratch;
  WriteBytes(dir.File("good.DAT"), GoodCaptureRecord());
  std::string deep = dir.Path();
  // The += runs before the call, so each pass makes a folder inside the last one: three times "/"
  // and 100 letters adds 303 characters.
  for (int i = 0; i < 3; ++i) fs::create_directory(deep += "/" + std::string(100, 'a' + i));
  std::vector<std::string> outputs;
  for (std::size_t length = 251; length <= 255; ++length)
    outputs.push_back(dir.File(std::string(length - 4, 'n') + ".csv"));
  // 251 letters and ".csv" make a 255-byte name, so the longest name and the long path are tried
  // together.
  outputs.push_back(deep + "/" + std::string(251, 'd') + ".csv");
  ASSERT_GT(outputs.back().size(), 300u + 255u);
  // Twice: the second run replaces files that exist. A repeated --csv takes
  // its last value, so each output is a run of its own.
  for (int run = 0; run < 2; ++run)
    for (const auto& out : outputs) {
      const TRunResult r =
          RunProgram(Cli(), {"export", "good.DAT", "--csv", out}, dir.Path(), scratch.Path());
      ASSERT_EQ(r.exitCode, 0) << r.err;
    }
  for (const auto& out : outputs) EXPECT_TRUE(fs::is_regular_file(out)) << out.size();
  // good.DAT, the five long names and the top folder of the deep path; a leftover side file would
  // raise the count.
  EXPECT_EQ(Listing(dir.Path()).size(), 1u + 5u + 1u);
  EXPECT_EQ(Listing(deep).size(), 1u);
}

TEST(CliFileSafety, CaptureOutputThroughALinkAndPastAPlantedSideFile) {
  TTempDir dir, real;
  TVictim victim;
  TSimChild sim({"--no-pacing"});
  ASSERT_EQ(sim.PublishedDevice().rfind("/dev/", 0), 0u);
  real.Write("kept.DAT", "old");
  fs::create_symlink(real.File("kept.DAT"), dir.File("kept.DAT"));
  fs::create_symlink(victim.Path(), dir.File("kept.DAT.part"));
  const std::string longName = std::string(251, 'c') + ".DAT";
  for (const std::string& out : {dir.File("kept.DAT"), dir.File(longName)}) {
    TChild cli(RUVA_CLI_PATH,
               {"capture", "--port", sim.Device(), "--test-pattern", "aa55", "-o", out});
    ASSERT_TRUE(cli.Started());
    ASSERT_EQ(cli.Wait(20000), 0) << cli.Err();
  }
  victim.ExpectUntouched();
  EXPECT_TRUE(fs::is_symlink(dir.File("kept.DAT")));
  // "old" has 3 bytes, so this size shows that the capture went through the link into the real
  // file.
  EXPECT_EQ(real.Read("kept.DAT").size(), 2329u);
  EXPECT_EQ(dir.Read(longName).size(), 2329u);
  EXPECT_EQ(Listing(real.Path()), std::set<std::string>{"kept.DAT"});
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"kept.DAT", "kept.DAT.part", longName}));
}

TEST(SimFileSafety, ALinkedPortMapStaysALink) {
  TTempDir dir, real;
  // Line n of the map belongs to COM n, and PortDevice counts from 0. The simulator on COM 2 must
  // fill the empty second line and keep its neighbours.
  real.Write("RUVA.PORTS", "/dev/ttyUSB0\n\n/dev/ttyS2\n");
  fs::create_symlink(real.File("RUVA.PORTS"), dir.File("RUVA.PORTS"));
  TSimChild sim({"--ports-file", dir.File("RUVA.PORTS"), "--com", "2"});
  ASSERT_EQ(sim.PublishedDevice().rfind("/dev/", 0), 0u);
  EXPECT_TRUE(fs::is_symlink(dir.File("RUVA.PORTS")));
  EXPECT_EQ(link::PortDevice(0, real.File("RUVA.PORTS")), "/dev/ttyUSB0");
  EXPECT_EQ(link::PortDevice(1, real.File("RUVA.PORTS")), sim.PublishedDevice());
  EXPECT_EQ(link::PortDevice(2, real.File("RUVA.PORTS")), "/dev/ttyS2");
  EXPECT_EQ(Listing(real.Path()), std::set<std::string>{"RUVA.PORTS"}) << "nothing left beside it";
  sim.Stop();
  // Whatever the simulator leaves in the map on exit, the link stays.
  EXPECT_TRUE(fs::is_symlink(dir.File("RUVA.PORTS")));
  // symlink_status does not follow links, so the target must itself be a regular file and not a
  // link put in its place.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(real.File("RUVA.PORTS"))));
  EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"RUVA.PORTS"});
}

}  // namespace
}  // namespace ruva::test
