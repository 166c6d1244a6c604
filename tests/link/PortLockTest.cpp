// The port's lock file: where it lies, who holds it, and what a planted or
// stale one does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "link/PortLock.h"

namespace ruva::link {
namespace {

namespace fs = std::filesystem;

// A device name of this test alone, so that no other run shares its lock file.
std::string OwnDevice(const std::string& tag) {
  return "/dev/ruva-lock-test-" + std::to_string(getpid()) + "-" + tag;
}

struct TRemoveLock {
  std::string path;
  ~TRemoveLock() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

TEST(PortLock, TheFileIsNamedAsQtNamesIt) {
  const std::string path = PortLockFilePath("/dev/pts/7");
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(fs::path(path).filename(), "LCK..pts_7");
  EXPECT_EQ(fs::path(PortLockFilePath("/dev/ttyUSB0")).filename(), "LCK..ttyUSB0");
  EXPECT_EQ(fs::path(PortLockFilePath("/tmp/x/tty")).filename(), "LCK.._tmp_x_tty");
}

TEST(PortLock, AHeldLockIsRefusedWithItsHolderAndGivenBackOnRelease) {
  const std::string device = OwnDevice("held");
  TRemoveLock cleanup{PortLockFilePath(device)};
  TPortLock first;
  ASSERT_TRUE(first.Acquire(device).Ok());
  const auto holder = ReadLockHolder(first.Path());
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->pid, getpid());
  EXPECT_FALSE(holder->gone);

  TPortLock second;
  const auto refused = second.Acquire(device);
  ASSERT_FALSE(refused.Ok());
  EXPECT_EQ(refused.Error(), "another program is using it (" + holder->program + ", process " +
                                 std::to_string(getpid()) + ")");
  first.Release();
  EXPECT_FALSE(fs::exists(first.Path()));
  EXPECT_TRUE(second.Acquire(device).Ok());
}

TEST(PortLock, AStaleLockOfOnesOwnIsTakenOver) {
  const std::string device = OwnDevice("stale");
  const std::string path = PortLockFilePath(device);
  TRemoveLock cleanup{path};
  const pid_t child = fork();
  if (child == 0) {
    auto* lock = new TPortLock;  // never released: the child ends holding it
    _exit(lock->Acquire(device) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const auto holder = ReadLockHolder(path);
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->pid, child);
  EXPECT_TRUE(holder->gone);

  TPortLock lock;
  EXPECT_TRUE(lock.Acquire(device).Ok());
  EXPECT_EQ(ReadLockHolder(path)->pid, getpid());
}

// The lock folder is writable by everyone: what is planted there must neither
// block the open nor be followed.
TEST(PortLock, APlantedFifoOrLinkIsRefusedAtOnceAndLeftAlone) {
  for (const char* kind : {"fifo", "link"}) {
    SCOPED_TRACE(kind);
    const std::string device = OwnDevice(kind);
    const std::string path = PortLockFilePath(device);
    TRemoveLock cleanup{path};
    const std::string target =
        fs::temp_directory_path() / ("ruva-lock-target-" + std::to_string(getpid()));
    std::ofstream(target) << "1\nvictim\n";
    if (std::string(kind) == "fifo")
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    else
      fs::create_symlink(target, path);

    TPortLock lock;
    const auto refused = lock.Acquire(device);
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.Error(), "another program is using it (see its lock file " + path + ")");
    EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
    std::ifstream in(target);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "1\nvictim\n");
    fs::remove(target);
  }
}

}  // namespace
}  // namespace ruva::link
