// One serial port, several programs: ruva-cli and the windows take the same
// lock, refuse a held port in the same words, name a stale lock for what it
// is, and say so when no file can be opened. And a device that floods the
// port: the programs keep their memory bounded and say what the device does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "cli/Spawn.h"
#include "hardening/Rss.h"
#include "link/PortLock.h"
#include "link/SerialPort.h"
#include "support/FloodingPty.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

namespace ruva::test {
namespace {

namespace fs = std::filesystem;
using ruva::link::PortLockFilePath;

constexpr int kGuardMs = 10'000;

const std::string kCli = RUVA_BIN_DIR "/ruva-cli";

// Waits (bounded) until the lock file of device names pid.
bool LockNames(const std::string& device, pid_t pid) {
  const std::string path = PortLockFilePath(device);
  for (int i = 0; i < kGuardMs / 10; ++i) {
    if (const auto h = ruva::link::ReadLockHolder(path); h && h->pid == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits (bounded) until ruva-cli waits for the instrument's answer: it sleeps
// in poll() then, and Ctrl+C runs its break procedure instead of killing it.
bool WaitsForTheAnswer(pid_t pid) {
  for (int i = 0; i < kGuardMs / 10; ++i) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    wchan >> where;
    if (where.find("poll") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A lock file that a killed process left: removed unless another holder took it.
void RemoveLeftLock(const std::string& device, pid_t deadPid) {
  const std::string path = PortLockFilePath(device);
  if (const auto h = ruva::link::ReadLockHolder(path); h && h->pid == deadPid) fs::remove(path);
}

// Runs a command line through bash (for ulimit), with the display off-screen.
TChild Shell(const std::string& line) {
  return TChild("/bin/bash", {"-c", "export QT_QPA_PLATFORM=offscreen; " + line});
}

TEST(PortSharing, TwoCapturesOnOnePortTheSecondIsRefusedAtOnce) {
  TTempDir dir;
  TSimChild sim({"--fault", "silent"});  // never answers: the first capture keeps the port
  ASSERT_FALSE(sim.Device().empty());
  TChild first(kCli, {"capture", "--port", sim.Device(), "-o", dir.File("a.DAT")});
  ASSERT_TRUE(LockNames(sim.Device(), first.Pid()));

  TChild second(kCli, {"capture", "--port", sim.Device(), "-o", dir.File("b.DAT")});
  EXPECT_EQ(second.Wait(kGuardMs), 3) << second.Err();
  EXPECT_EQ(second.Err(), "ruva-cli: cannot open " + sim.Device() +
                              ": another program is using it (ruva-cli, process " +
                              std::to_string(first.Pid()) + ")\n");
  EXPECT_FALSE(fs::exists(dir.File("b.DAT")));

  // The first one ends as Ctrl+C ends it and gives the lock back.
  ASSERT_TRUE(WaitsForTheAnswer(first.Pid()));
  kill(first.Pid(), SIGINT);
  EXPECT_NE(first.Wait(kGuardMs), -1);
  EXPECT_FALSE(fs::exists(PortLockFilePath(sim.Device())));
}

TEST(PortSharing, ACaptureBesideAWindowIsRefusedAndTheWindowKeepsThePort) {
  TTempDir dir;
  TSimChild sim;
  ASSERT_FALSE(sim.Device().empty());
  dir.Write("RUVA.PORTS", "\n" + sim.Device() + "\n");  // the analyzer starts on COM-2
  TChild window = Shell("cd '" + dir.Path() + "' && exec '" RUVA_BIN_DIR "/RUVA21'");
  ASSERT_TRUE(LockNames(sim.Device(), window.Pid()));

  TChild cli(kCli, {"capture", "--port", sim.Device(), "-o", dir.File("c.DAT")});
  EXPECT_EQ(cli.Wait(kGuardMs), 3) << cli.Err();
  EXPECT_NE(cli.Err().find("another program is using it (RUVA21, process " +
                           std::to_string(window.Pid()) + ")"),
            std::string::npos)
      << cli.Err();
  EXPECT_FALSE(fs::exists(dir.File("c.DAT")));
  EXPECT_TRUE(LockNames(sim.Device(), window.Pid())) << "the window lost its lock";

  window.Stop();
  RemoveLeftLock(sim.Device(), window.Pid());
}

// Whether the process has device open.
// The device may be named through a link: compare what both lead to.
bool HasOpen(pid_t pid, const std::string& device) {
  std::error_code ec;
  const fs::path real = fs::canonical(device, ec);
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    if (fs::read_symlink(fd.path(), ec) == real) return true;
  return false;
}

TEST(PortSharing, AWindowStartedDuringACaptureLeavesThePortAlone) {
  TTempDir dir;
  TSimChild sim({"--fault", "silent"});
  ASSERT_FALSE(sim.Device().empty());
  TChild cli(kCli, {"capture", "--port", sim.Device(), "-o", dir.File("a.DAT")});
  ASSERT_TRUE(LockNames(sim.Device(), cli.Pid()));

  dir.Write("RUVA.PORTS", sim.Device() + "\n");  // the generator starts on COM1
  TChild window = Shell("cd '" + dir.Path() + "' && exec '" RUVA_BIN_DIR "/TAKT01'");
  // Its event loop exists (Qt's eventfd), and the port is opened right after
  // the window is built; give it that time.
  for (int i = 0; i < 500 && !HasOpen(window.Pid(), "anon_inode:[eventfd]"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(HasOpen(window.Pid(), sim.Device())) << "the generator opened the held port";
  EXPECT_TRUE(HasOpen(cli.Pid(), sim.Device()));
  EXPECT_TRUE(LockNames(sim.Device(), cli.Pid()));
  window.Stop();

  ASSERT_TRUE(WaitsForTheAnswer(cli.Pid()));
  kill(cli.Pid(), SIGINT);
  EXPECT_NE(cli.Wait(kGuardMs), -1);
}

TEST(PortSharing, AStaleLockOfRootIsNamedToAnotherUserWithItsPathAndWhatToDo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the stale lock must be one of root's";
  TTempDir dir;
  TSimChild sim({"--fault", "silent"});
  ASSERT_FALSE(sim.Device().empty());
  pid_t killed = -1;
  {
    TChild root(kCli, {"capture", "--port", sim.Device(), "-o", dir.File("a.DAT")});
    ASSERT_TRUE(LockNames(sim.Device(), root.Pid()));
    killed = root.Pid();
    kill(killed, SIGKILL);
    root.Wait(kGuardMs);
  }
  const std::string lock = PortLockFilePath(sim.Device());
  ASSERT_TRUE(fs::exists(lock));
  chmod(sim.Device().c_str(), 0666);  // the device itself is no obstacle to the other user
  chmod(dir.Path().c_str(), 0777);

  TChild nobody("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", kCli,
                                     "capture", "--port", sim.Device(), "-o", dir.File("n.DAT")});
  EXPECT_EQ(nobody.Wait(kGuardMs), 3) << nobody.Err();
  EXPECT_EQ(nobody.Err(), "ruva-cli: cannot open " + sim.Device() + ": a stale lock file " + lock +
                              " is left by ruva-cli, process " + std::to_string(killed) +
                              ", which has ended; remove it (sudo rm " + lock +
                              ") and try again\n");
  EXPECT_TRUE(fs::exists(lock)) << "another user cannot remove root's lock";

  // Root's next run takes the stale lock over by itself.
  TChild again(kCli, {"capture", "--port", sim.Device(), "-o", dir.File("b.DAT")});
  EXPECT_TRUE(LockNames(sim.Device(), again.Pid())) << again.Err();
  ASSERT_TRUE(WaitsForTheAnswer(again.Pid()));
  kill(again.Pid(), SIGINT);
  EXPECT_NE(again.Wait(kGuardMs), -1);
  EXPECT_FALSE(fs::exists(lock));
}

TEST(PortSharing, TooManyOpenFilesSaysSo) {
  if (kUnderSanitizers) GTEST_SKIP() << "the sanitizers' runtime needs open files itself";
  TTempDir dir;
  TSimChild sim;
  ASSERT_FALSE(sim.Device().empty());
  // Room for the loader and the lock file, none for the device (descriptors
  // that the test run hands down are closed first).
  TChild cli =
      Shell("for fd in $(seq 3 64); do eval \"exec $fd>&-\"; done; ulimit -n 4; exec '" + kCli +
            "' capture --port '" + sim.Device() + "' -o '" + dir.File("x.DAT") + "'");
  EXPECT_EQ(cli.Wait(kGuardMs), 3) << cli.Err();
  EXPECT_NE(cli.Err().find(ruva::link::TooManyOpenFilesText()), std::string::npos) << cli.Err();
  EXPECT_EQ(cli.Err().find("another program"), std::string::npos) << cli.Err();
  EXPECT_FALSE(fs::exists(PortLockFilePath(sim.Device()))) << "the lock was not given back";
}

TEST(PortFlood, RuvaCliEndsWithinItsMemoryAndNamesTheFlood) {
  TTempDir dir;
  TFloodingPty pty;
  ASSERT_FALSE(pty.Device().empty());
  // A memory limit means nothing under AddressSanitizer; the rest holds there too.
  const std::string limit = kUnderSanitizers ? "" : "ulimit -v 200000; ";
  TChild cli = Shell(limit + "exec '" + kCli + "' capture --port '" + pty.Device() +
                     "' --count 5 -o '" + dir.File("f.DAT") + "'");
  EXPECT_EQ(cli.Wait(kGuardMs), 3) << cli.Err();
  EXPECT_NE(cli.Err().find(ruva::link::kFloodText), std::string::npos) << cli.Err();
  EXPECT_FALSE(fs::exists(dir.File("f0005.DAT")));
}

// The windows open their port at start-up; the flood then runs into their
// receive path for as long as they live.
struct TWindowCase {
  const char* program;
  const char* ports;  // RUVA.PORTS before the device: the line of the start-up port
};

class PortFloodWindow : public ::testing::TestWithParam<TWindowCase> {};

TEST_P(PortFloodWindow, StaysAliveWithBoundedMemory) {
  if (kUnderSanitizers) GTEST_SKIP() << "a memory limit means nothing under AddressSanitizer";
  TTempDir dir;
  TFloodingPty pty;
  ASSERT_FALSE(pty.Device().empty());
  dir.Write("RUVA.PORTS", std::string(GetParam().ports) + pty.Device() + "\n");
  // Without a bound the receive buffer grows by over 100 MB a second.
  TChild window = Shell("ulimit -v 1500000; cd '" + dir.Path() + "' && exec '" RUVA_BIN_DIR "/" +
                        GetParam().program + "'");
  ASSERT_TRUE(LockNames(pty.Device(), window.Pid()));
  std::int64_t peak = 0;
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peak = std::max(peak, ResidentBytesOf(window.Pid()));
  }
  int status = 0;
  ASSERT_EQ(waitpid(window.Pid(), &status, WNOHANG), 0)
      << "ended under the flood: " << window.Err();
  EXPECT_LT(peak, 200LL << 20) << "resident memory grew to " << (peak >> 20) << " MiB";
  window.Stop();
  RemoveLeftLock(pty.Device(), window.Pid());
}

INSTANTIATE_TEST_SUITE_P(Windows, PortFloodWindow,
                         ::testing::Values(TWindowCase{"RUVA21", "\n"}, TWindowCase{"TAKT01", ""}),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace ruva::test
