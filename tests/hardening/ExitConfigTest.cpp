// EXIT when RUVA.CFG cannot be written: the window still closes, the old file
// (or whatever stands in its place) is left exactly as it was, nothing is left
// beside it, and the failure is said on stderr.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "analyzer/Unit21.h"
#include "support/FakeSerialPort.h"
#include "support/RecordedBoxes.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

namespace ruva::analyzer {
namespace {

namespace fs = std::filesystem;

using test::Listing;
using test::TUnprivileged;

// Drives a TForm1 with a fake port and recorded message boxes from start-up through the choice of
// COM-3 to EXIT, then judges the result by stderr and by the files on disk. Each test first puts
// something at RUVA.CFG, a file, link, directory, fifo or full disk, and then calls
// StartChooseAndExit. Where the write must succeed, stderr has to be empty and the byte becomes 2;
// elsewhere ExpectTold checks the message and the old state must still be there.
class ExitConfig : public ::testing::Test {
 protected:
  test::TTempDir dir;
  test::TFakeSerialPort port;
  test::TRecordedBoxes boxes;
  // Declared last so that it is destroyed first: the form is given pointers to port and boxes,
  // which must outlive it.
  std::unique_ptr<TForm1> form;

  ExitConfig() { port.devices = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"}; }
  ~ExitConfig() override {
    // The pointer is null when a test never started the form or has already reset it.
    if (form) form->close();
  }

  // Starts in folder, chooses COM-3, presses EXIT; returns what went to stderr.
  std::string StartChooseAndExit(const std::string& folder, bool unprivileged = false) {
    TForm1Deps deps;
    deps.port = &port;
    deps.boxes = &boxes;
    deps.workDir = folder;
    deps.tickIntervalMs = 1;
    form = std::make_unique<TForm1>(deps);
    form->show();
    form->FormActivate();
    form->COM31->trigger();
    // Capturing starts only here, so anything written to stderr while the window starts does not
    // count as EXIT's message.
    testing::internal::CaptureStderr();
    {
      // Filled only on request and destroyed at the end of this block, so just the EXIT click runs
      // under it; building the form and the checks afterwards do not.
      std::optional<TUnprivileged> user;
      if (unprivileged) user.emplace();
      form->ButtonExitClick();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(form->isVisible()) << "EXIT did not close the window";
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(port.IsOpen());
    return err;
  }
  // Looks only for the file name and the word "not", so the message may be reworded; an empty
  // stderr fails both checks.
  static void ExpectTold(const std::string& err) {
    EXPECT_NE(err.find("RUVA.CFG"), std::string::npos) << "stderr: " << err;
    EXPECT_NE(err.find("not"), std::string::npos) << "stderr: " << err;
  }
};

TEST_F(ExitConfig, WrittenNormallyWithoutAWord) {
  // COM-3 is stored as 2, so starting from 1 makes a write visible; a missed write would leave 1.
  dir.Write("RUVA.CFG", "\x01");
  EXPECT_EQ(StartChooseAndExit(dir.Path()), "");
  EXPECT_EQ(dir.Read("RUVA.CFG"), "\x02");
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"RUVA.CFG"}));
}

TEST_F(ExitConfig, ALinkedFileStaysALinkAndAPlantedSideLinkIsPassedOver) {
  test::TTempDir real, victim;
  real.Write("RUVA.CFG", "\x01");
  victim.Write("victim", "precious");
  fs::create_symlink(real.File("RUVA.CFG"), dir.File("RUVA.CFG"));
  // A write that simply opened this side name would follow the link and overwrite the victim's
  // text.
  fs::create_symlink(victim.File("victim"), dir.File("RUVA.CFG.new"));
  EXPECT_EQ(StartChooseAndExit(dir.Path()), "");
  EXPECT_TRUE(fs::is_symlink(dir.File("RUVA.CFG")));
  EXPECT_EQ(real.Read("RUVA.CFG"), "\x02");
  // Listing the target's own folder shows that no temporary file stayed beside the real file
  // either.
  EXPECT_EQ(Listing(real.Path()), (std::set<std::string>{"RUVA.CFG"}));
  EXPECT_EQ(victim.Read("victim"), "precious");
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"RUVA.CFG", "RUVA.CFG.new"}));
}

TEST_F(ExitConfig, ADirectoryInItsPlaceStaysAsItWas) {
  fs::create_directory(dir.File("RUVA.CFG"));
  // The file inside would reveal a directory that had been emptied or removed and made again.
  dir.Write("RUVA.CFG/inside", "x");
  ExpectTold(StartChooseAndExit(dir.Path()));
  EXPECT_TRUE(fs::is_directory(dir.File("RUVA.CFG")));
  EXPECT_EQ(Listing(dir.File("RUVA.CFG")), (std::set<std::string>{"inside"}));
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"RUVA.CFG"}));
}

TEST_F(ExitConfig, AFifoOrADeviceInItsPlaceIsNotReplaced) {
  for (const bool fifo : {true, false}) {
    test::TTempDir folder;
    const std::string path = folder.File("RUVA.CFG");
    if (fifo) {
      // A plain blocking open of a fifo for writing waits until a reader comes, and there is none
      // here, so EXIT would hang on it.
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else {
      // Writing to /dev/null succeeds but keeps nothing, so the byte would be lost without an
      // error; the test wants this reported too.
      fs::create_symlink("/dev/null", path);
    }
    ExpectTold(StartChooseAndExit(folder.Path()));
    // symlink_status does not follow links, so the second case must still show the link itself and
    // not the device behind it.
    const auto st = fs::symlink_status(path);
    EXPECT_EQ(st.type(), fifo ? fs::file_type::fifo : fs::file_type::symlink) << "fifo " << fifo;
    EXPECT_EQ(Listing(folder.Path()), (std::set<std::string>{"RUVA.CFG"}));
    // Ends this turn's window before the next one is built; assigning a new form would destroy the
    // old one only after the new one exists.
    form.reset();
  }
}

TEST_F(ExitConfig, AReadOnlyFileInAReadOnlyFolderKeepsItsByte) {
  const std::string folder = dir.File("ro");
  fs::create_directory(folder);
  std::ofstream(folder + "/RUVA.CFG", std::ios::binary) << '\x01';
  fs::permissions(folder + "/RUVA.CFG",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The folder has to be read-only as well, because replacing a file by rename needs write
  // permission on the folder, not on the file. Root ignores these bits, hence the unprivileged
  // click below.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const std::string err = StartChooseAndExit(folder, true);
  // Gives the owner write permission back, without which a user other than root could not delete
  // the folder's contents.
  fs::permissions(folder, fs::perms::owner_all);
  ExpectTold(err);
  EXPECT_EQ(dir.Read("ro/RUVA.CFG"), "\x01");
  EXPECT_EQ(Listing(folder), (std::set<std::string>{"RUVA.CFG"}));
}

TEST_F(ExitConfig, AFullFileSystemKeepsTheOldByteAndNoTemporaryFile) {
  const std::string folder = dir.File("tiny");
  fs::create_directory(folder);
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
  // Unmounts on every way out, a failed ASSERT included. It is destroyed before the fixture's dir,
  // so the mount is gone when that folder is cleaned up; MNT_DETACH works even if something still
  // has a file open there.
  struct TUnmount {
    std::string at;
    ~TUnmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{folder};
  std::ofstream(folder + "/RUVA.CFG", std::ios::binary) << '\x01';
  {
    std::FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(1024, 'f');
    // The flush pushes each block to the file system; fwrite alone could report success while the
    // data is still in the stdio buffer. The loop ends at the first write or flush that fails,
    // when the space is used up.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  ExpectTold(StartChooseAndExit(folder));
  EXPECT_EQ(dir.Read("tiny/RUVA.CFG"), "\x01");
  EXPECT_EQ(Listing(folder), (std::set<std::string>{"RUVA.CFG", "filler"}));
}

}  // namespace
}  // namespace ruva::analyzer
