// Settings files are read whole only when they are small regular files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link/PortMap.h"
#include "link/SmallFile.h"
#include "support/TempDir.h"

namespace ruva::link {
namespace {

// Covers both sides of the size limit, a missing file read with and without permission to be
// empty, and paths that are no regular files. Each refusal has to name the path as well as the
// reason.
TEST(SmallFile, ReadsASmallRegularFileAndRefusesAnythingElseByName) {
  ruva::test::TTempDir dir;
  dir.Write("OK", "line 1\n/dev/ttyUSB0\n");
  dir.Write("BIG", std::string(kMaxSettingsFile + 1, 'x'));
  dir.Write("EXACT", std::string(100, 'y'));
  // Reading this device never reaches an end, so it has to be refused by its kind and not by its
  // size.
  ASSERT_EQ(::symlink("/dev/zero", dir.File("ZERO").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("OK").c_str(), dir.File("LINK").c_str()), 0);
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here; a wrong
  // order of checks would hang the test.
  ASSERT_EQ(::mkfifo(dir.File("FIFO").c_str(), 0600), 0);

  EXPECT_EQ(ReadSmallFile(dir.File("OK")).Value(), "line 1\n/dev/ttyUSB0\n");
  EXPECT_EQ(ReadSmallFile(dir.File("LINK")).Value(),
            "line 1\n/dev/ttyUSB0\n");  // a link to a file is followed
  // The limit is inclusive: 100 bytes pass with a maximum of 100 and are refused below with 99.
  EXPECT_EQ(ReadSmallFile(dir.File("EXACT"), 100).Value().size(), 100u);
  EXPECT_EQ(ReadSmallFile(dir.File("NONE"), 100, EMissingFile::Empty).Value(), "");
  struct TCase {
    std::string name;
    std::size_t max;
    const char* says;
  };
  for (const TCase& c :
       {TCase{"BIG", kMaxSettingsFile, "too large"}, TCase{"EXACT", 99, "too large"},
        TCase{"ZERO", kMaxSettingsFile, "not a regular file"},
        TCase{"FIFO", kMaxSettingsFile, "not a regular file"},
        TCase{"NONE", kMaxSettingsFile, "cannot read"},
        TCase{"", kMaxSettingsFile, "not a regular"}}) {
    const auto r = ReadSmallFile(dir.File(c.name), c.max);
    ASSERT_FALSE(r) << c.name;
    EXPECT_NE(r.Error().find(dir.File(c.name)), std::string::npos) << r.Error();
    EXPECT_NE(r.Error().find(c.says), std::string::npos) << r.Error();
  }
}

TEST(SmallFile, APortMapThatIsNoSmallFileGivesTheDefaults) {
  ruva::test::TTempDir dir;
  ASSERT_EQ(::symlink("/dev/zero", dir.File("RUVA.PORTS").c_str()), 0);
  EXPECT_EQ(PortDevice(0, dir.File("RUVA.PORTS")), DefaultPortDevice(0));
  // The first line is good for port 0, but the file exceeds the limit by that line's 13 bytes, so
  // the whole map is ignored. The small file below shows that the same line works by itself.
  dir.Write("BIG.PORTS", "/dev/ttyUSB7\n" + std::string(kMaxPortMapFile, '\n'));
  EXPECT_EQ(PortDevice(0, dir.File("BIG.PORTS")), DefaultPortDevice(0));
  dir.Write("SMALL.PORTS", "/dev/ttyUSB7\n");
  EXPECT_EQ(PortDevice(0, dir.File("SMALL.PORTS")), "/dev/ttyUSB7");
}

}  // namespace
}  // namespace ruva::link
