/*
 * Checks how the link's port number is kept in RUVA.CFG: reading gives the first byte as a number
 * or nullopt, and writing leaves a file of exactly one byte. The read cases come from a table,
 * each in a fresh temporary folder. The write tests also count the folder's entries, so that a
 * forgotten side file shows up. Where permissions matter the test acts as an ordinary user,
 * because root is not stopped by them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "link/LinkConfig.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

namespace ruva::link {
namespace {

struct TReadCase {
  const char* name;
  std::optional<std::string> content;  // nullopt: no file
  std::optional<std::uint8_t> expected;
};

class LinkConfigRead : public ::testing::TestWithParam<TReadCase> {};

TEST_P(LinkConfigRead, FirstByteOrNothing) {
  test::TTempDir dir;
  if (GetParam().content) dir.Write("RUVA.CFG", *GetParam().content);
  EXPECT_EQ(ReadLinkConfigFile(dir.File("RUVA.CFG")), GetParam().expected);
}

// The lengths are given explicitly because a string built from "\0" alone would be empty and turn
// the "zero" case into "empty". Reading does no range check: 7 and 255 come back as they are, and
// 255 also shows that the byte is taken as unsigned.
INSTANTIATE_TEST_SUITE_P(Files, LinkConfigRead,
                         ::testing::Values(TReadCase{"missing", std::nullopt, std::nullopt},
                                           TReadCase{"empty", std::string(), std::nullopt},
                                           TReadCase{"com3", std::string("\x02", 1), 2},
                                           TReadCase{"above3", std::string("\x07", 1), 7},
                                           TReadCase{"zero", std::string("\0", 1), 0},
                                           TReadCase{"long", std::string("\x01garbage\xff\x00", 10),
                                                     1},
                                           TReadCase{"byte255", std::string("\xff", 1), 255}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkConfig, UnreadableFileIsLikeMissing) {
  test::TTempDir dir;
  // On Linux a folder can be opened for reading, but reading bytes from it fails, so a successful
  // open alone must not count as a byte read.
  std::filesystem::create_directory(dir.File("RUVA.CFG"));  // a folder in its place
  EXPECT_EQ(ReadLinkConfigFile(dir.File("RUVA.CFG")), std::nullopt);
}

TEST(LinkConfig, WriteReplacesWithOneByte) {
  test::TTempDir dir;
  dir.Write("RUVA.CFG", "old content, longer than one byte");
  ASSERT_TRUE(WriteLinkConfigFile(dir.File("RUVA.CFG"), 3));
  EXPECT_EQ(dir.Read("RUVA.CFG"), std::string("\x03", 1));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(LinkConfig, WriteFallsBackToTheFileInPlaceWhenNoNewFileCanBeMade) {
  test::TTempDir dir;
  std::filesystem::create_directory(dir.File("ro"));
  dir.Write("ro/RUVA.CFG", "\x01old");
  // The file must be writable for the ordinary user, since rewriting it in place is the only way
  // left once the folder is closed to new files.
  std::filesystem::permissions(dir.File("ro/RUVA.CFG"), std::filesystem::perms::all);
  // A folder that takes no new file, for an ordinary user.
  std::filesystem::permissions(dir.File("ro"), std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_exec |
                                                   std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
  {
    test::TUnprivileged user;
    ASSERT_TRUE(WriteLinkConfigFile(dir.File("ro/RUVA.CFG"), 2));
    // With no file to rewrite, nothing is written.
    EXPECT_FALSE(WriteLinkConfigFile(dir.File("ro/other.CFG"), 2));
  }
  std::filesystem::permissions(dir.File("ro"), std::filesystem::perms::owner_all);
  // The file held four bytes before, so a single byte shows that the rewrite also cut off the old
  // rest.
  EXPECT_EQ(dir.Read("ro/RUVA.CFG"), std::string("\x02", 1));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("ro")), {}), 1);
}

TEST(LinkConfig, FailedWriteLeavesNothingBehind) {
  test::TTempDir dir;
  EXPECT_FALSE(WriteLinkConfigFile(dir.File("no/such/folder/RUVA.CFG"), 1));
  // A folder where the file should be: the rename fails, the old entry stays.
  std::filesystem::create_directory(dir.File("RUVA.CFG"));
  // The inner folder keeps RUVA.CFG from being empty, so even a plain remove before the rename
  // could not clear it away.
  std::filesystem::create_directory(dir.File("RUVA.CFG/keep"));
  EXPECT_FALSE(WriteLinkConfigFile(dir.File("RUVA.CFG"), 1));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("RUVA.CFG")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

}  // namespace
}  // namespace ruva::link
