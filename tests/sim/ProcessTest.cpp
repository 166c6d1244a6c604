// ruva-sim as a process: the device it publishes, answers through the real
// pseudo-terminal, and how it ends. Time limits here only guard against a
// hang; nothing is timed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/PortMap.h"
#include "link/WireContract.h"
#include "sim/Capture.h"

namespace {

constexpr int kGuardMs = 10'000;

// ruva-sim with its stdout on a pipe.
class TSimProcess {
 public:
  explicit TSimProcess(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      std::string path = RUVA_SIM_PATH;
      argv.push_back(path.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    m_stdout = out[0];
  }
  ~TSimProcess() {
    if (m_pid > 0 && !m_reaped) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_stdout >= 0) close(m_stdout);
  }

  pid_t Pid() const { return m_pid; }

  // The first line of stdout, without its newline; empty on end of file.
  std::string ReadLine() {
    std::string line;
    char c = 0;
    pollfd fd{m_stdout, POLLIN, 0};
    while (poll(&fd, 1, kGuardMs) > 0 && read(m_stdout, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  // Exit code, or -1 if it did not exit normally within the guard time.
  int WaitExit() {
    for (int i = 0; i < kGuardMs / 10; ++i) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  pid_t m_pid = -1;
  int m_stdout = -1;
  bool m_reaped = false;
};

// The programs' side of the line: the slave opened raw, as a serial port.
class TSerialEnd {
 public:
  explicit TSerialEnd(const std::string& path) {
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (m_fd < 0) return;
    termios tio{};
    tcgetattr(m_fd, &tio);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetspeed(&tio, B38400);
    tcsetattr(m_fd, TCSANOW, &tio);
    tcflush(m_fd, TCIOFLUSH);
  }
  ~TSerialEnd() {
    if (m_fd >= 0) close(m_fd);
  }
  bool IsOpen() const { return m_fd >= 0; }

  // One byte per write, back to back, as the programs send.
  void Send(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t b : bytes) ASSERT_EQ(write(m_fd, &b, 1), 1);
  }
  // What a program's flush of both queues does: the reset as ruva-sim sees it.
  void Flush() { ASSERT_EQ(tcflush(m_fd, TCIOFLUSH), 0); }
  // Everything that arrives within ms.
  std::vector<std::uint8_t> ReceiveFor(int ms) {
    std::vector<std::uint8_t> got;
    std::uint8_t buffer[512];
    pollfd fd{m_fd, POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (auto now = std::chrono::steady_clock::now(); now < end;
         now = std::chrono::steady_clock::now()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
      if (poll(&fd, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
      const ssize_t n = read(m_fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }
  // Reads until count bytes have come (or the guard time ran out).
  std::vector<std::uint8_t> Receive(std::size_t count) {
    std::vector<std::uint8_t> got;
    std::uint8_t buffer[512];
    pollfd fd{m_fd, POLLIN, 0};
    while (got.size() < count && poll(&fd, 1, kGuardMs) > 0) {
      const ssize_t n = read(m_fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

 private:
  int m_fd = -1;
};

const std::vector<std::uint8_t> kStartUpArm = {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x00};
const std::vector<std::uint8_t> kCounterPattern = {0xFF, 0xFF, 0x14, 0x02, 0x07, 0x07, 0x07};

// Opens the device, sends the command and returns the 2048 samples of a "D" reply.
std::vector<std::uint8_t> Capture(const std::string& device,
                                  const std::vector<std::uint8_t>& command) {
  TSerialEnd port(device);
  EXPECT_TRUE(port.IsOpen());
  port.Send(command);
  const auto reply = port.Receive(2049);
  EXPECT_EQ(reply.size(), 2049u);
  if (reply.size() != 2049u) return {};
  EXPECT_EQ(reply[0], 0x44);
  return {reply.begin() + 1, reply.end()};
}

TEST(SimProcess, AnswersThroughThePtyAgainAfterTheDeviceIsReopened) {
  TSimProcess sim({"--scene", "counter"});
  const std::string device = sim.ReadLine();
  ASSERT_FALSE(device.empty());
  EXPECT_EQ(Capture(device, kStartUpArm).size(), 2048u);
  // Reopened; every byte value passes unchanged: CR, LF, XON, XOFF, ^C, DEL included.
  EXPECT_EQ(Capture(device, kCounterPattern), ruva::sim::TestPattern(7));
}

TEST(SimProcess, FlushOfBothQueuesResetsItSoALateBreakNeverAnswers) {
  TSimProcess sim({"--scene", "counter", "--fault", "late-break"});
  const std::string device = sim.ReadLine();
  ASSERT_FALSE(device.empty());
  TSerialEnd port(device);
  ASSERT_TRUE(port.IsOpen());
  // Armed on a word the counter never shows at its sample instants, then a
  // break that takes effect only 2 s after it arrives. The pauses end each
  // frame (20 ms of silence), so the break is no part of the arm command.
  port.Send({0x81, 0x00, 0x00, 0x00, 0x07, 0x07, 0x02});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  port.Send({ruva::link::BreakByte});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  port.Flush();
  // Without the reset "D" and 2048 samples would come about 1.9 s from here.
  const auto late = port.ReceiveFor(2500);
  EXPECT_TRUE(late.empty()) << late.size() << " bytes after the reset";

  port.Send(kCounterPattern);
  const auto pattern = port.Receive(2049);
  ASSERT_EQ(pattern.size(), 2049u);
  EXPECT_EQ(pattern[0], ruva::link::StatusDone);
  EXPECT_EQ(std::vector<std::uint8_t>(pattern.begin() + 1, pattern.end()),
            ruva::sim::TestPattern(7));
}

TEST(SimProcess, FlushDuringAReplyStopsItMidway) {
  TSimProcess sim({"--scene", "counter"});
  const std::string device = sim.ReadLine();
  ASSERT_FALSE(device.empty());
  TSerialEnd port(device);
  ASSERT_TRUE(port.IsOpen());
  port.Send(kCounterPattern);
  const auto head = port.Receive(500);  // about 0.13 s of the 0.53 s reply
  ASSERT_GE(head.size(), 500u);
  ASSERT_LT(head.size(), 2049u);
  port.Flush();
  // The rest would be out within 0.4 s.
  const auto rest = port.ReceiveFor(1000);
  EXPECT_TRUE(rest.empty()) << rest.size() << " bytes after the reset";
  port.Send(kCounterPattern);
  EXPECT_EQ(port.Receive(2049).size(), 2049u);
}

class SimProcessStop : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() /
            ("ruva-sim-process-" + std::to_string(getpid()) + "-" + std::to_string(GetParam()));
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string Map() const { return (m_dir / ruva::link::kPortMapFileName).string(); }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path m_dir;
};

TEST_P(SimProcessStop, PublishesItsDeviceAndPutsBackTheLineItReplacedOnTheSignal) {
  const std::string before = "/dev/ttyUSB0\n\n/dev/ttyACM1\n";
  std::ofstream(Map()) << before;

  TSimProcess sim({"--ports-file", Map(), "--com", "3"});
  const std::string device = sim.ReadLine();
  ASSERT_FALSE(device.empty());
  EXPECT_EQ(ruva::link::PortDevice(2, Map()), device);
  EXPECT_EQ(ruva::link::PortDevice(0, Map()), "/dev/ttyUSB0");

  kill(sim.Pid(), GetParam());
  EXPECT_EQ(sim.WaitExit(), 0);
  EXPECT_EQ(ruva::link::PortDevice(2, Map()), "/dev/ttyACM1");
  EXPECT_EQ(ruva::link::PortDevice(0, Map()), "/dev/ttyUSB0");
}

TEST_P(SimProcessStop, RemovesAMapThatItMadeItself) {
  TSimProcess sim({"--ports-file", Map(), "--com", "2"});
  ASSERT_FALSE(sim.ReadLine().empty());
  ASSERT_TRUE(std::filesystem::exists(Map()));
  kill(sim.Pid(), GetParam());
  EXPECT_EQ(sim.WaitExit(), 0);
  EXPECT_FALSE(std::filesystem::exists(Map()));
}

TEST_P(SimProcessStop, LeavesALineThatSomeoneChangedSince) {
  std::ofstream(Map()) << "\n/dev/ttyS1\n";
  TSimProcess sim({"--ports-file", Map(), "--com", "2"});
  ASSERT_FALSE(sim.ReadLine().empty());
  // The user names an adapter while the simulator runs; its exit keeps that.
  std::ofstream(Map(), std::ios::trunc) << "/dev/ttyUSB3\n/dev/ttyUSB0\n";
  kill(sim.Pid(), GetParam());
  EXPECT_EQ(sim.WaitExit(), 0);
  EXPECT_EQ(Slurp(Map()), "/dev/ttyUSB3\n/dev/ttyUSB0\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, SimProcessStop, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// Starts ruva-sim under an intermediate parent that ends at once, leaving the
// simulator without the parent it started with; simPid is the simulator.
void StartOrphanSim(std::vector<std::string> args, pid_t& simPid) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t parent = fork();
  if (parent == 0) {
    close(report[0]);
    auto* sim = new TSimProcess(std::move(args));
    sim->ReadLine();
    const pid_t pid = sim->Pid();
    (void)!write(report[1], &pid, sizeof pid);
    _exit(0);
  }
  close(report[1]);
  pollfd fd{report[0], POLLIN, 0};
  ASSERT_GT(poll(&fd, 1, kGuardMs), 0);
  ASSERT_EQ(read(report[0], &simPid, sizeof simPid), static_cast<ssize_t>(sizeof simPid));
  close(report[0]);
  waitpid(parent, nullptr, 0);
}

// Whether done() turns true within the guard time.
template <typename Done>
bool Eventually(Done done) {
  for (int i = 0; i < kGuardMs / 10; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(SimProcess, PutsBackTheLineWhenItsParentEnds) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("ruva-sim-orphan-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string map = (dir / ruva::link::kPortMapFileName).string();
  std::ofstream(map) << "\n/dev/ttyUSB0\n";
  pid_t simPid = -1;
  ASSERT_NO_FATAL_FAILURE(StartOrphanSim({"--ports-file", map}, simPid));
  const bool restored =
      Eventually([&] { return ruva::link::PortDevice(1, map) == "/dev/ttyUSB0"; });
  EXPECT_TRUE(restored);
  if (!restored) kill(simPid, SIGKILL);
  std::filesystem::remove_all(dir);
}

TEST(SimProcess, BadArgumentsExitWithTwoAndPublishNothing) {
  for (const char* bad : {"--com=9", "--scene=spi", "--bogus"}) {
    TSimProcess sim({bad});
    EXPECT_EQ(sim.ReadLine(), "") << bad;
    EXPECT_EQ(sim.WaitExit(), 2) << bad;
  }
}

bool Gone(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TEST(SimProcess, EndsWhenItsParentEnds) {
  pid_t simPid = -1;
  ASSERT_NO_FATAL_FAILURE(StartOrphanSim({}, simPid));
  const bool gone = Eventually([&] { return Gone(simPid); });
  EXPECT_TRUE(gone);
  if (!gone) kill(simPid, SIGKILL);
}

}  // namespace
