#include <gtest/gtest.h>

#include <filesystem>

#include "link/LinkConfig.h"
#include "support/TempDir.h"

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
  std::filesystem::create_directory(dir.File("RUVA.CFG"));  // a folder in its place
  EXPECT_EQ(ReadLinkConfigFile(dir.File("RUVA.CFG")), std::nullopt);
}

TEST(LinkConfig, WriteReplacesWithOneByte) {
  test::TTempDir dir;
  dir.Write("RUVA.CFG", "old content, longer than one byte");
  ASSERT_TRUE(WriteLinkConfigFile(dir.File("RUVA.CFG"), 3));
  EXPECT_EQ(dir.Read("RUVA.CFG"), std::string("\x03", 1));
  EXPECT_FALSE(dir.Exists("RUVA.CFG.new"));
}

TEST(LinkConfig, WriteFallsBackToTheFileInPlaceWhenNoNewFileCanBeMade) {
  test::TTempDir dir;
  dir.Write("RUVA.CFG", "\x01old");
  std::filesystem::create_directory(dir.File("RUVA.CFG.new"));  // the side file cannot be made
  ASSERT_TRUE(WriteLinkConfigFile(dir.File("RUVA.CFG"), 2));
  EXPECT_EQ(dir.Read("RUVA.CFG"), std::string("\x02", 1));
  // With no file to rewrite, nothing is written.
  std::filesystem::create_directory(dir.File("other"));
  std::filesystem::create_directory(dir.File("other/RUVA.CFG.new"));
  EXPECT_FALSE(WriteLinkConfigFile(dir.File("other/RUVA.CFG"), 2));
  EXPECT_FALSE(dir.Exists("other/RUVA.CFG"));
}

TEST(LinkConfig, FailedWriteLeavesNothingBehind) {
  test::TTempDir dir;
  EXPECT_FALSE(WriteLinkConfigFile(dir.File("no/such/folder/RUVA.CFG"), 1));
  // A folder where the file should be: the rename fails, the old entry stays.
  std::filesystem::create_directory(dir.File("RUVA.CFG"));
  std::filesystem::create_directory(dir.File("RUVA.CFG/keep"));
  EXPECT_FALSE(WriteLinkConfigFile(dir.File("RUVA.CFG"), 1));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("RUVA.CFG")));
  EXPECT_FALSE(dir.Exists("RUVA.CFG.new"));
}

}  // namespace
}  // namespace ruva::link
