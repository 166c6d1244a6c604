// The subcommands that decode nothing never open the decoder library or its
// interpreter, nor does asking for decode's usage.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "analyzer/srd/SigrokDecode.h"
#include "cli/CliFixture.h"

namespace ruva::cli {
namespace {

std::string Maps() {
  std::ifstream in("/proc/self/maps");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DecodeLaziness, OtherSubcommandsLeaveTheDecoderLibraryUnloaded) {
  ruva::test::TTempDir dir;
  ruva::analyzer::TAnalyzerState s;
  s.ViewLast = 2047;
  s.Cursor2 = 2047;
  s.SampleTime = 10;
  dir.Write("c.DAT", ruva::test::CaptureFileBytes(s));
  for (const char* command : {"i2c", "lcd", "dump", "info", "measure"})
    EXPECT_EQ(ruva::test::RunCli({command, dir.File("c.DAT")}).status, 0) << command;
  EXPECT_EQ(ruva::test::RunCli({"decode", "--help"}).status, 0);
  EXPECT_EQ(ruva::test::RunCli({"--help"}).status, 0);
  EXPECT_FALSE(ruva::analyzer::srd::LibraryStarted());
  const std::string maps = Maps();
  EXPECT_EQ(maps.find("libsigrokdecode"), std::string::npos);
  EXPECT_EQ(maps.find("libpython"), std::string::npos);
}

}  // namespace
}  // namespace ruva::cli
