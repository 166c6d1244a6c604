// The one writer of whole files: side files that a planted link cannot turn
// onto another file, links to the file that stay links, the longest names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <set>

#include "link/AtomicFile.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

namespace ruva::link {
namespace {

namespace fs = std::filesystem;

using test::Listing;

// Side names from a list, so a test can plant something under the first.
TAtomicWriteOptions Names(std::deque<std::string> names) {
  TAtomicWriteOptions options;
  // The lambda owns its copy of the list and is mutable, so each call takes the next name off the
  // front. Once the list is used up every call returns "spare": {"side", "free"} gives side, free,
  // spare, spare.
  options.sideName = [names]() mutable {
    std::string n = names.empty() ? std::string("spare") : names.front();
    if (!names.empty()) names.pop_front();
    return n;
  };
  return options;
}

enum class EPlanted { LinkToFile, LinkToNothing, LinkToFolder, File };

TEST(AtomicFile, SomethingPlantedUnderTheSideNameIsPassedOverAndLeftAlone) {
  // Each kind gets fresh folders. The links lead into elsewhere, so a write that went through one
  // would show there, not in dir.
  for (const EPlanted planted :
       {EPlanted::LinkToFile, EPlanted::LinkToNothing, EPlanted::LinkToFolder, EPlanted::File}) {
    test::TTempDir dir, elsewhere;
    elsewhere.Write("victim", "precious");
    dir.Write("out.DAT", "old");
    const std::string side = dir.File("side");
    switch (planted) {
      case EPlanted::LinkToFile:
        fs::create_symlink(elsewhere.File("victim"), side);
        break;
      case EPlanted::LinkToNothing:
        // The target does not exist: an open that creates files and follows links would make "new"
        // in elsewhere, which the last listing would show.
        fs::create_symlink(elsewhere.File("new"), side);
        break;
      case EPlanted::LinkToFolder:
        fs::create_directory_symlink(elsewhere.Path(), side);
        break;
      case EPlanted::File:
        dir.Write("side", "theirs");
        break;
    }
    const int kind = static_cast<int>(planted);
    // The first name is taken, so the writer has to go on to "free". That file then becomes
    // out.DAT, which is why neither "free" nor "spare" is in the listing below.
    ASSERT_TRUE(WriteFileAtomically(dir.File("out.DAT"), "new bytes", Names({"side", "free"})).Ok())
        << kind;
    EXPECT_EQ(dir.Read("out.DAT"), "new bytes") << kind;
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"out.DAT", "side"})) << kind;
    // symlink_status looks at the entry itself; status would follow the link and report its
    // target.
    EXPECT_EQ(fs::symlink_status(side).type(),
              planted == EPlanted::File ? fs::file_type::regular : fs::file_type::symlink)
        << kind;
    EXPECT_EQ(elsewhere.Read("victim"), "precious") << kind;
    EXPECT_EQ(Listing(elsewhere.Path()), (std::set<std::string>{"victim"})) << kind;
  }
}

// No options are passed, so the writer picks its own side names. Twenty writes to one name must
// leave one entry with the last text, 19.
TEST(AtomicFile, RandomSideNamesLeaveNothingBehind) {
  test::TTempDir dir;
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(WriteFileAtomically(dir.File("RUVA.PORTS"), std::to_string(i)).Ok());
  EXPECT_EQ(dir.Read("RUVA.PORTS"), "19");
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"RUVA.PORTS"}));
}

// 255 bytes is the longest name common Linux file systems take, so a side name made by adding to
// the target's name would fail here. The first write creates the file, the second replaces it.
TEST(AtomicFile, NamesUpTo255BytesAndLongPathsAreWritten) {
  test::TTempDir dir;
  for (std::size_t length = 250; length <= 255; ++length) {
    const std::string name(length, 'n');
    ASSERT_TRUE(WriteFileAtomically(dir.File(name), "first").Ok()) << length;
    ASSERT_TRUE(WriteFileAtomically(dir.File(name), "second").Ok()) << length;
    EXPECT_EQ(dir.Read(name), "second") << length;
  }
  EXPECT_EQ(Listing(dir.Path()).size(), 6u);
  // A path of 300 characters and more, in folders of 100.
  std::string deep = dir.Path();
  // += changes deep itself, so each pass goes one folder further down: 3 x 101 = 303 characters
  // beyond the temporary folder's path.
  for (int i = 0; i < 3; ++i) fs::create_directory(deep += "/" + std::string(100, 'a' + i));
  const std::string path = deep + "/" + std::string(255, 'x');
  // 303 for the folders plus 256 for the slash and the file name is 559, over 550 whatever the
  // temporary folder is called.
  ASSERT_GT(path.size(), 550u);
  ASSERT_TRUE(WriteFileAtomically(path, "deep").Ok());
  EXPECT_EQ(Listing(deep), (std::set<std::string>{std::string(255, 'x')}));
}

TEST(AtomicFile, ALinkToTheFileStaysAndTheFileAtItsEndIsReplaced) {
  struct TCase {
    const char* name;
    bool relative, chain;
  };
  for (const TCase c : {TCase{"absolute", false, false}, TCase{"relative", true, false},
                        TCase{"chain", false, true}}) {
    test::TTempDir dir;
    fs::create_directory(dir.File("real"));
    dir.Write("real/RUVA.CFG", "\x01");
    // 0640 differs from the 0600 and 0644 that new files usually get, so a replacement that did
    // not take over the old mode would be noticed.
    ASSERT_EQ(::chmod(dir.File("real/RUVA.CFG").c_str(), 0640), 0);
    const std::string link = dir.File("RUVA.CFG");
    if (c.chain) {
      fs::create_symlink(dir.File("real/RUVA.CFG"), dir.File("hop"));
      // A relative target counts from the folder that holds the link, so this leads to dir's hop,
      // and from there by an absolute path to the real file.
      fs::create_symlink("hop", link);
    } else {
      fs::create_symlink(c.relative ? "real/RUVA.CFG" : dir.File("real/RUVA.CFG"), link);
    }
    ASSERT_TRUE(WriteFileAtomically(link, "\x02").Ok()) << c.name;
    EXPECT_TRUE(fs::is_symlink(link)) << c.name;
    EXPECT_EQ(dir.Read("real/RUVA.CFG"), "\x02") << c.name;
    EXPECT_EQ(Listing(dir.File("real")), (std::set<std::string>{"RUVA.CFG"})) << c.name;
    EXPECT_EQ(fs::status(dir.File("real/RUVA.CFG")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << c.name << ": the replaced file keeps its permissions";
  }
}

// In a shared folder (sticky, writable by all) the system refuses to follow
// another user's link; resolving the link for the rename must not get round
// that.
TEST(AtomicFile, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  // With this setting the kernel follows a link in a sticky folder writable by all only if the
  // link belongs to the process following it or to the folder's owner. Here the link is the other
  // user's and both the folder and the writer are root's, so neither holds.
  std::ifstream setting("/proc/sys/fs/protected_symlinks");
  int protectedLinks = 0;
  if (!(setting >> protectedLinks) || protectedLinks != 1 || ::geteuid() != 0)
    GTEST_SKIP() << "needs root and fs.protected_symlinks = 1";
  test::TTempDir dir;
  fs::create_directory(dir.File("shared"));
  ASSERT_EQ(::chmod(dir.File("shared").c_str(), 01777), 0);
  dir.Write("victim", "precious");
  {
    // Only the link is made as the other user; the folder and the victim stay root's.
    test::TUnprivileged user;
    fs::create_symlink(dir.File("victim"), dir.File("shared/out.DAT"));
  }
  const auto why = WriteFileAtomically(dir.File("shared/out.DAT"), "overwritten");
  ASSERT_FALSE(why.Ok());
  EXPECT_EQ(dir.Read("victim"), "precious");
  EXPECT_TRUE(fs::is_symlink(dir.File("shared/out.DAT")));
  EXPECT_EQ(Listing(dir.File("shared")), std::set<std::string>{"out.DAT"});
}

TEST(AtomicFile, AnythingButARegularFileIsRefusedAndLeftAsItWas) {
  test::TTempDir dir;
  fs::create_directory(dir.File("folder"));
  fs::create_symlink("/dev/null", dir.File("device"));
  fs::create_symlink(dir.File("folder"), dir.File("to-folder"));
  fs::create_symlink(dir.File("missing"), dir.File("to-nothing"));
  // A plain open of a FIFO for writing waits for a reader, so a writer that opened it before
  // checking its type would hang here.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  const std::set<std::string> before = Listing(dir.Path());
  for (const char* name : {"folder", "device", "to-folder", "to-nothing", "fifo"}) {
    const auto why = WriteFileAtomically(dir.File(name), "x");
    ASSERT_FALSE(why.Ok()) << name;
    EXPECT_NE(why.Error().find("not replaced"), std::string::npos) << name << ": " << why.Error();
  }
  // The listing also shows that "missing" was not created through the dangling link.
  EXPECT_EQ(Listing(dir.Path()), before);
  EXPECT_TRUE(Listing(dir.File("folder")).empty());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_FALSE(WriteFileAtomically(dir.File("no/such/folder/file"), "x").Ok());
}

TEST(AtomicFile, ReadOnlyFileOrFolderAsAnOrdinaryUser) {
  test::TTempDir dir;
  fs::create_directory(dir.File("ro"));
  dir.Write("ro/writable", "old");
  dir.Write("ro/locked", "old");
  ASSERT_EQ(::chmod(dir.File("ro/writable").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.File("ro/locked").c_str(), 0444), 0);
  // Without write permission on the folder no side file can be made and no rename done, but an
  // existing file with mode 0666 can still be written.
  ASSERT_EQ(::chmod(dir.File("ro").c_str(), 0555), 0);
  TAtomicWriteOptions inPlace;
  inPlace.rewriteInPlaceIfNoSideFile = true;
  {
    test::TUnprivileged user;
    // The file itself is writable, yet without the option a missing side file is an error. With
    // it, the next two still fail: a new file needs the folder's permission, and the locked one
    // refuses writing.
    EXPECT_FALSE(WriteFileAtomically(dir.File("ro/writable"), "new").Ok());
    EXPECT_FALSE(WriteFileAtomically(dir.File("ro/new"), "new", inPlace).Ok());
    EXPECT_FALSE(WriteFileAtomically(dir.File("ro/locked"), "new", inPlace).Ok());
    // One byte over three: without cutting the file it would read "nld" afterwards.
    EXPECT_TRUE(WriteFileAtomically(dir.File("ro/writable"), "n", inPlace).Ok());
  }
  ASSERT_EQ(::chmod(dir.File("ro").c_str(), 0777), 0);
  EXPECT_EQ(dir.Read("ro/writable"), "n") << "rewritten in place, cut to the new length";
  EXPECT_EQ(dir.Read("ro/locked"), "old");
  EXPECT_EQ(Listing(dir.File("ro")), (std::set<std::string>{"writable", "locked"}));
  // In a folder that takes new files, too, a read-only file stays as it is.
  {
    test::TUnprivileged user;
    // A rename asks only for the folder's permission, so it would replace a read-only file here;
    // the refusal has to come from the writer looking at the file itself.
    EXPECT_FALSE(WriteFileAtomically(dir.File("ro/locked"), "new").Ok());
  }
  EXPECT_EQ(dir.Read("ro/locked"), "old");
  EXPECT_EQ(Listing(dir.File("ro")), (std::set<std::string>{"writable", "locked"}));
}

}  // namespace
}  // namespace ruva::link
