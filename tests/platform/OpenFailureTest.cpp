// Why a device does not open, as the LED's hint tells the user, from real
// opens through the QSerialPort backend.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "link/InstrumentLink.h"
#include "platform/QtSerialPort.h"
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
  EXPECT_EQ(FailureOpening(sim.Device()),
            "another program is using it (serial_sim_tests, process " + std::to_string(getpid()) +
                ")");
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
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(out[0]);
    const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
    const std::string text = dropped ? HintOpening(dir) : "cannot drop root";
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
  if (text == "cannot drop root") GTEST_SKIP() << "this machine lets root not become nobody";
  EXPECT_EQ(text.rfind(hint + "root", 0), 0u) << text;
  EXPECT_NE(text.find(group), std::string::npos) << text;
}

}  // namespace
}  // namespace ruva::platform
