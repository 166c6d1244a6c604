// The command line and the port map that ruva-sim publishes.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/PortMap.h"
#include "sim/Options.h"
#include "sim/PortsFile.h"

namespace ruva::sim {
namespace {

// Checks how a command line turns into settings and how one line of the port map is written.
// ParseOptions answers with a variant, either the settings or a refusal text, so each option test
// asserts which one it holds before std::get, which throws on the wrong one. The map tests work in
// a folder made anew for each test and read the result back raw or through link::PortDevice.
std::variant<TSimOptions, std::string> Parse(std::vector<std::string_view> args) {
  return ParseOptions(args);
}

TEST(SimOptions, DefaultsAndEveryOptionInBothForms) {
  const auto defaults = Parse({});
  ASSERT_TRUE(std::holds_alternative<TSimOptions>(defaults));
  const auto& d = std::get<TSimOptions>(defaults);
  EXPECT_EQ(d.com, 2);
  EXPECT_EQ(d.scene, ESceneKind::I2c);
  EXPECT_EQ(d.fault, EFault::None);
  EXPECT_TRUE(d.portsFile.empty());
  EXPECT_FALSE(d.help);

  // Mixes "--name value" with "--name=value" in one command line; --version stays out, so the last
  // check shows that --help does not set it too.
  const auto all = Parse({"--ports-file", "x/RUVA.PORTS", "--com=4", "--scene", "lcd",
                          "--fault=late-break", "--help"});
  ASSERT_TRUE(std::holds_alternative<TSimOptions>(all));
  const auto& a = std::get<TSimOptions>(all);
  EXPECT_EQ(a.portsFile, "x/RUVA.PORTS");
  EXPECT_EQ(a.com, 4);
  EXPECT_EQ(a.scene, ESceneKind::Lcd);
  EXPECT_EQ(a.fault, EFault::LateBreak);
  EXPECT_TRUE(a.help);
  EXPECT_FALSE(a.version);
}

TEST(SimOptions, NamesInAnyCaseAndTheVersion) {
  const auto parsed = Parse({"--scene", "LCD", "--fault=Junk", "--version"});
  ASSERT_TRUE(std::holds_alternative<TSimOptions>(parsed));
  const auto& o = std::get<TSimOptions>(parsed);
  EXPECT_EQ(o.scene, ESceneKind::Lcd);
  EXPECT_EQ(o.fault, EFault::Junk);
  EXPECT_TRUE(o.version);
  // rfind with start 0 can match only at index 0, so this tests for a prefix.
  EXPECT_EQ(VersionText().rfind("ruva-sim ", 0), 0u);
}

class SimBadOptions : public ::testing::TestWithParam<std::vector<std::string_view>> {};

TEST_P(SimBadOptions, AreRefusedWithAReason) {
  const auto result = Parse(GetParam());
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_FALSE(std::get<std::string>(result).empty());
}

// 0 and 5 are numeric but refused, "2x" has a digit followed by rubbish, and a bare "--com" lacks
// its value. "late" is only the beginning of late-break, so abbreviations do not count, and "i2c"
// is a scene name without its option.
INSTANTIATE_TEST_SUITE_P(Table, SimBadOptions,
                         ::testing::Values(std::vector<std::string_view>{"--com", "0"},
                                           std::vector<std::string_view>{"--com", "5"},
                                           std::vector<std::string_view>{"--com", "2x"},
                                           std::vector<std::string_view>{"--com"},
                                           std::vector<std::string_view>{"--scene", "spi"},
                                           std::vector<std::string_view>{"--fault", "late"},
                                           std::vector<std::string_view>{"--ports-file="},
                                           std::vector<std::string_view>{"--verbose"},
                                           std::vector<std::string_view>{"i2c"}));

class SimPortsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps the tests of this fixture apart when they run side by side; clearing the
    // folder first drops what an aborted run left.
    m_dir = std::filesystem::temp_directory_path() /
            ("ruva-sim-ports-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  std::string Path() const { return (m_dir / link::kPortMapFileName).string(); }
  std::string Read() const {
    std::ifstream in(Path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path m_dir;
};

TEST_F(SimPortsFile, SetsItsLineAndKeepsTheOthers) {
  std::ofstream(Path()) << "/dev/ttyUSB0\n\n/dev/ttyS2\n/dev/ttyACM3\n";
  // A result that tests true is a failure. The port is counted from 1 here but from 0 in
  // PortDevice, so port 2 fills the empty second line and is read back as index 1.
  ASSERT_FALSE(WritePortsFile(Path(), 2, "/dev/pts/7"));
  EXPECT_EQ(Read(), "/dev/ttyUSB0\n/dev/pts/7\n/dev/ttyS2\n/dev/ttyACM3\n");
  EXPECT_EQ(link::PortDevice(1, Path()), "/dev/pts/7");
  // Nothing left behind but the map itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);
}

TEST_F(SimPortsFile, MissingFileIsCreated) {
  ASSERT_FALSE(WritePortsFile(Path(), 4, "/dev/pts/3"));
  EXPECT_EQ(link::PortDevice(3, Path()), "/dev/pts/3");
  // Only the fourth line was given a device; index 0 still yields its default.
  EXPECT_EQ(link::PortDevice(0, Path()), "/dev/ttyS0");
}

TEST_F(SimPortsFile, UnwritableFolderIsReported) {
  // The parent folders do not exist and the write must not make them.
  EXPECT_TRUE(WritePortsFile((m_dir / "no" / "such" / "RUVA.PORTS").string(), 2, "/dev/pts/1"));
}

}  // namespace
}  // namespace ruva::sim
