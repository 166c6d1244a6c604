/*
 * Checks how a port number is turned into a device name through a text map with one line per port.
 * The table tests run the lookup on map text alone, while the later ones go through a real file
 * and also check the problem text that comes with a fallback. A port from 0 to 3 without a usable
 * line gets its default device, and a higher port gets none. The last test edits a map and reads
 * the result back with the same lookup.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "link/PortMap.h"
#include "support/TempDir.h"

namespace ruva::link {
namespace {

struct TMapCase {
  const char* name;
  std::string map;
  // Counts from 0, so port 1 reads the map's second line.
  std::uint8_t port;
  // Empty when the port has no device at all, which differs from falling back to the default.
  std::optional<std::string> device;
};

class PortMapLookup : public ::testing::TestWithParam<TMapCase> {};

TEST_P(PortMapLookup, Device) {
  EXPECT_EQ(PortDeviceFromMap(GetParam().port, GetParam().map), GetParam().device);
}

// For port 3, "/dev/a\n" has no fourth line, so the default /dev/ttyS3 is expected, while
// "a\nb\nc\n/dev/d" has one even without a final newline. Port 4 gets nothing although its map has
// a fifth line. Text that is printable but no device is passed on as it stands, leaving the open
// to fail.
INSTANTIATE_TEST_SUITE_P(
    Maps, PortMapLookup,
    ::testing::Values(
        TMapCase{"no_map", "", 1, "/dev/ttyS1"},
        TMapCase{"second_line", "\n/dev/pts/7\n", 1, "/dev/pts/7"},
        TMapCase{"blank_line_keeps_default", "\n/dev/pts/7\n", 0, "/dev/ttyS0"},
        TMapCase{"spaces_only", "   \t \n", 0, "/dev/ttyS0"},
        TMapCase{"trimmed_crlf", "  /dev/ttyUSB0 \r\n", 0, "/dev/ttyUSB0"},
        TMapCase{"short_file", "/dev/a\n", 3, "/dev/ttyS3"},
        TMapCase{"no_final_newline", "a\nb\nc\n/dev/d", 3, "/dev/d"},
        TMapCase{"overlong_line", std::string(5000, 'x') + "\n", 0, "/dev/ttyS0"},
        TMapCase{"binary_line", std::string("/dev/\x01\x02", 7), 0, "/dev/ttyS0"},
        TMapCase{"nonsense_is_passed_on", "not a device at all", 0, "not a device at all"},
        TMapCase{"port_above_3", "/dev/a\n/dev/b\n/dev/c\n/dev/d\n/dev/e\n", 4, std::nullopt},
        TMapCase{"port_255", "", 255, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is rewritten between lookups, so a cached map would give /dev/pts/3 at the last one.
TEST(PortMap, FileIsReadAtEveryLookup) {
  test::TTempDir dir;
  const std::string path = dir.File("RUVA.PORTS");
  EXPECT_EQ(PortDevice(2, path), "/dev/ttyS2");  // no file yet
  dir.Write("RUVA.PORTS", "\n\n/dev/pts/3\n");
  EXPECT_EQ(PortDevice(2, path), "/dev/pts/3");
  dir.Write("RUVA.PORTS", "\n\n/dev/pts/9\n");
  EXPECT_EQ(PortDevice(2, path), "/dev/pts/9");
}

// A map that is there but cannot be used for the port is named, with the
// default device that is opened instead; a missing map or a blank line is not.
TEST(PortMap, AnUnusableMapIsNamedWithTheDefaultDevice) {
  test::TTempDir dir;
  const std::string path = dir.File("RUVA.PORTS");
  EXPECT_EQ(LookUpPort(1, path).problem, "") << "no map";
  struct TCase {
    const char* name;
    // A function rather than file text, because some cases put a link, a FIFO or a folder in the
    // map's place.
    std::function<void()> make;
    std::uint8_t port;
    const char* says;  // "" for no problem
  };
  const std::vector<TCase> cases = {
      {"good", [&] { dir.Write("RUVA.PORTS", "/dev/a\n/dev/b\n"); }, 1, ""},
      {"blank line", [&] { dir.Write("RUVA.PORTS", "/dev/a\n\n"); }, 1, ""},
      {"another port's line is binary", [&] { dir.Write("RUVA.PORTS", "/dev/\x01\n/dev/b\n"); }, 1,
       ""},
      {"binary line", [&] { dir.Write("RUVA.PORTS", "/dev/a\n/dev/\x01b\n"); }, 1,
       "line 2 is no device name (it holds control"},
      {"overlong line", [&] { dir.Write("RUVA.PORTS", std::string(kMaxPortMapLine + 1, 'x')); }, 0,
       "line 1 is no device name (over 1024"},
      {"too large",
       [&] { dir.Write("RUVA.PORTS", "/dev/a\n" + std::string(kMaxPortMapFile, '\n')); }, 0,
       "too large"},
      {"a device", [&] { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }, 0,
       "not a regular file"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, 0, "not a regular file"},
      {"a folder", [&] { ASSERT_TRUE(std::filesystem::create_directory(path)); }, 0,
       "not a regular file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Clears what the case before left, whatever its kind. A symbolic link is removed itself, not
    // its target, and the error code keeps a missing path from throwing.
    std::filesystem::remove_all(path, ec);
    c.make();
    const TPortLookup found = LookUpPort(c.port, path);
    // The two lookups must agree on the device, whether or not there is a problem to tell.
    EXPECT_EQ(found.device, PortDevice(c.port, path));
    if (*c.says == 0) {
      EXPECT_EQ(found.problem, "");
      continue;
    }
    EXPECT_EQ(found.device, DefaultPortDevice(c.port));
    EXPECT_NE(found.problem.find(path), std::string::npos) << found.problem;
    EXPECT_NE(found.problem.find(c.says), std::string::npos) << found.problem;
    // Port 1 gives "; COM-2 is /dev/ttyS1": the label counts from 1, the device from 0.
    const std::string tail =
        "; COM-" + std::to_string(c.port + 1) + " is " + DefaultPortDevice(c.port);
    EXPECT_TRUE(found.problem.ends_with(tail)) << found.problem;
  }
}

TEST(PortMap, WithPortDeviceKeepsOtherLines) {
  const std::string map = WithPortDevice("/dev/a\n\n/dev/c\n", 1, "/dev/pts/5");
  // The result is filled up to four lines, so the three given ones are followed by an empty line
  // for port 3.
  EXPECT_EQ(map, "/dev/a\n/dev/pts/5\n/dev/c\n\n");
  EXPECT_EQ(PortDeviceFromMap(0, map), "/dev/a");
  EXPECT_EQ(PortDeviceFromMap(1, map), "/dev/pts/5");
  // Starting from an empty map, the lines before port 3 have to be added, or the device would land
  // on the wrong port.
  EXPECT_EQ(PortDeviceFromMap(3, WithPortDevice("", 3, "/dev/x")), "/dev/x");
}

}  // namespace
}  // namespace ruva::link
