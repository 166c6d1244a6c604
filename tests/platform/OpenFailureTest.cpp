// Why a device does not open, as the LED's hint tells the user, from real
// opens through the QSerialPort backend.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "link/InstrumentLink.h"
#include "link/PortLock.h"
#include "platform/QtSerialPort.h"
#include "support/Sanitizers.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

namespace ruva::platform {
namespace {

// The LED's hint after opening COM-1, which the folder's RUVA.PORTS names.
std::string HintOpening(const test::TTempDir& dir) {
  TQtSerialPort port;
  ruva::link::TInstrumentLink link(port, ruva::link::kAnalyzerSerialSettings, 0, dir.Path());
  link.Open();
  return link.PortStateText();
}

std::string FailureOpening(const std::string& device) {
  TQtSerialPort port;
  if (port.Open(device, ruva::link::kAnalyzerSerialSettings)) return "opened";
  return port.OpenFailure();
}

// What run() returns in a forked child (as another user, or with fewer files).
template <typename F>
std::string InChild(F run) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    close(out[0]);
    const std::string text = run();
    const ssize_t written = write(out[1], text.data(), text.size());
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

TEST(OpenFailure, MissingDeviceAndAFileThatIsNoSerialPort) {
  test::TTempDir dir;
  EXPECT_EQ(FailureOpening(dir.File("ttyUSB9")), "there is no such device");
  dir.Write("plain", "x");
  if (geteuid() == 0) {  // only root may open the file at all
    EXPECT_EQ(FailureOpening(dir.File("plain")).rfind("it is not a serial port", 0), 0u)
        << FailureOpening(dir.File("plain"));
  }
}

TEST(OpenFailure, ADeviceInUseByAnotherProgram) {
  test::TSimProcess sim;
  ASSERT_FALSE(sim.Device().empty());
  TQtSerialPort first;
  ASSERT_TRUE(first.Open(sim.Device(), ruva::link::kAnalyzerSerialSettings));
  // Named by the lock file that Qt's serial port leaves (this test process).
  EXPECT_EQ(
      FailureOpening(sim.Device()),
      "another program is using it (serial_sim_tests, process " + std::to_string(getpid()) + ")");
}

// ruva-cli holds the port during a capture: the window's hint names it in the
// words that ruva-cli uses for a held port.
TEST(OpenFailure, APortThatRuvaCliHoldsNamesItInTheHint) {
  test::TSimProcess sim({"--fault", "silent"});  // never answers: the capture keeps the port
  ASSERT_FALSE(sim.Device().empty());
  QProcess cli;
  cli.start(RUVA_CLI_PATH,
            {"capture", "--port", QString::fromStdString(sim.Device()), "-o", "/dev/null"});
  ASSERT_TRUE(cli.waitForStarted(5000));
  const auto pid = static_cast<long long>(cli.processId());
  const std::string lock = ruva::link::PortLockFilePath(sim.Device());
  bool held = false;
  for (int i = 0; i < 1000 && !held; ++i) {
    const auto holder = ruva::link::ReadLockHolder(lock);
    held = holder && holder->pid == pid;
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(held);
  test::TTempDir dir;
  dir.Write("RUVA.PORTS", sim.Device() + "\n");
  EXPECT_EQ(HintOpening(dir), "COM-1 (" + sim.Device() +
                                  "): cannot be opened: another program is using it (ruva-cli, "
                                  "process " +
                                  std::to_string(pid) + ")");
  cli.kill();
  cli.waitForFinished(5000);
  std::filesystem::remove(lock);  // killed: its lock stays behind
}

// A program that was killed with the port open leaves its lock file; the user
// who cannot remove it is told which file it is and what to do.
TEST(OpenFailure, AStaleLockOfRootNamesItsFileAndTheRemedy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the stale lock must be one of root's";
  test::TSimProcess sim;
  ASSERT_FALSE(sim.Device().empty());
  const std::string lock = ruva::link::PortLockFilePath(sim.Device());
  pid_t killed = 0;
  const std::string held = InChild([&] {
    // Never closed: the child ends with it open, as a killed program does.
    auto* port = new TQtSerialPort;
    return port->Open(sim.Device(), ruva::link::kAnalyzerSerialSettings) ? std::to_string(getpid())
                                                                         : port->OpenFailure();
  });
  killed = std::atoi(held.c_str());
  ASSERT_GT(killed, 0) << held;
  ASSERT_TRUE(std::filesystem::exists(lock));
  chmod(sim.Device().c_str(), 0666);  // the device itself is no obstacle to the other user

  const std::string text = InChild([&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) return std::string("cannot drop root");
    return FailureOpening(sim.Device());
  });
  if (text == "cannot drop root") GTEST_SKIP() << "this machine lets root not become nobody";
  EXPECT_EQ(text, "a stale lock file " + lock + " is left by serial_sim_tests, process " +
                      std::to_string(killed) + ", which has ended; remove it (sudo rm " + lock +
                      ") and try again");
  // Root removes its own stale lock, as Qt does.
  EXPECT_EQ(FailureOpening(sim.Device()), "opened");
}

TEST(OpenFailure, TooManyOpenFilesSaysSo) {
  if (test::kUnderSanitizers) GTEST_SKIP() << "the sanitizers' runtime needs open files itself";
  test::TSimProcess sim;
  ASSERT_FALSE(sim.Device().empty());
  const std::string text = InChild([&] {
    // The lowest free descriptor as the limit: no file opens any more.
    const int lowest = dup(0);
    close(lowest);
    const rlimit limit{static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("no limit");
    return FailureOpening(sim.Device());
  });
  EXPECT_EQ(text, ruva::link::TooManyOpenFilesText());
}

// A device the user may not open names the group to join. Root may open
// anything, so a root run checks it in a child that has become "nobody".
TEST(OpenFailure, NoPermissionNamesTheGroupThatOwnsTheDevice) {
  test::TTempDir dir;
  dir.Write("ttyS9", "");
  std::filesystem::permissions(dir.File("ttyS9"), std::filesystem::perms::none);
  chmod(dir.Path().c_str(), 0755);
  dir.Write("RUVA.PORTS", dir.File("ttyS9") + "\n");
  const std::string hint = "COM-1 (" + dir.File("ttyS9") +
                           "): cannot be opened: permission denied; your user must be in the "
                           "group '";
  const std::string group = "' that owns the device";
  if (geteuid() != 0) {
    const std::string text = HintOpening(dir);
    EXPECT_EQ(text.rfind(hint, 0), 0u) << text;
    EXPECT_NE(text.find(group), std::string::npos) << text;
    return;
  }
  const std::string text = InChild([&dir] {
    const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
    return dropped ? HintOpening(dir) : std::string("cannot drop root");
  });
  if (text == "cannot drop root") GTEST_SKIP() << "this machine lets root not become nobody";
  EXPECT_EQ(text.rfind(hint + "root", 0), 0u) << text;
  EXPECT_NE(text.find(group), std::string::npos) << text;
}

}  // namespace
}  // namespace ruva::platform
