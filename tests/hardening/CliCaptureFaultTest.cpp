// ruva-cli capture when the instrument goes away in the middle of a run of
// captures: one message, exit 1 at once, no CPU burnt on the dead port, the
// files of the captures before kept whole and nothing half written left.
// And its output onto a full file system: the old file stays as it was.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "analyzer/files/CaptureRecord.h"
#include "cli/Spawn.h"
#include "support/TempDir.h"

namespace ruva::test {
namespace {

namespace fs = std::filesystem;

double ChildrenCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::optional<ruva::analyzer::files::TCaptureRecord> Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return ruva::analyzer::files::ParseCaptureRecord(
             {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})
      .Record;
}

TEST(CliCaptureFault, VanishingMidRunKeepsTheFilesBeforeAndEndsAtOnce) {
  TTempDir dir;
  auto sim = std::make_unique<TSimChild>();
  ASSERT_FALSE(sim->Device().empty());
  TChild cli(RUVA_CLI_PATH, {"capture", "--port", sim->Device(), "--test-pattern", "aa55",
                             "--count", "5", "-o", dir.File("run.DAT")});
  ASSERT_TRUE(cli.Started());
  // The second file is written; the third reply is on the line (half a second
  // at 38400 baud) when the simulator ends.
  for (int i = 0; i < 500 && !fs::exists(dir.File("run0002.DAT")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(dir.File("run0002.DAT")));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  sim.reset();

  const double cpuBefore = ChildrenCpuSeconds();
  EXPECT_EQ(cli.Wait(5000), 3) << cli.Err();
  EXPECT_LT(ChildrenCpuSeconds() - cpuBefore, 0.5) << "the lost port kept the CPU busy";
  EXPECT_NE(cli.Err().find("went away"), std::string::npos) << cli.Err();
  EXPECT_EQ(std::count(cli.Err().begin(), cli.Err().end(), '\n'), 1)
      << "one message: " << cli.Err();

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"run0001.DAT", "run0002.DAT"}));
  for (const char* name : {"run0001.DAT", "run0002.DAT"}) {
    const auto rec = Load(dir.File(name));
    ASSERT_TRUE(rec) << name;
    for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
      ASSERT_EQ(rec->Samples[i], i % 2 ? 0x55 : 0xAA) << name << " sample " << i;
  }
}

TEST(CliOutputFault, AFullFileSystemKeepsTheOldFileAndLeavesNothing) {
  TTempDir dir;
  const std::string tiny = dir.File("tiny");
  fs::create_directory(tiny);
  if (mount("tmpfs", tiny.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
  struct TUnmount {
    std::string at;
    ~TUnmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{tiny};
  // A capture file of the counter pattern, then a full disk under the output.
  auto sim = std::make_unique<TSimChild>();
  TChild capture(RUVA_CLI_PATH, {"capture", "--port", sim->Device(), "--test-pattern", "counter",
                                 "-o", dir.File("c.DAT")});
  ASSERT_EQ(capture.Wait(10000), 0) << capture.Err();
  const std::string old = "the old export\n";
  std::ofstream(tiny + "/out.csv") << old;
  {
    std::ofstream filler(tiny + "/filler", std::ios::binary);
    const std::string block(1024, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  TChild exporter(RUVA_CLI_PATH, {"export", dir.File("c.DAT"), "--csv", tiny + "/out.csv"});
  EXPECT_EQ(exporter.Wait(10000), 4);
  EXPECT_NE(exporter.Err().find("No space left on device"), std::string::npos) << exporter.Err();
  std::ifstream in(tiny + "/out.csv");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), old);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tiny)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "out.csv"}));
}

}  // namespace
}  // namespace ruva::test
