// Soak: ruva-cli capture --count 1000 against ruva-sim without line pacing.
// Every file holds the counter scene as sampled at 20 us: each sample one
// more than the one before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analyzer/files/CaptureRecord.h"
#include "cli/CaptureCommand.h"
#include "cli/Spawn.h"
#include "support/TempDir.h"

namespace ruva::test {
namespace {

// One simulator child feeds one ruva-cli process that takes the whole series; only after it exits
// with 0 are the numbered files read back, parsed and compared sample by sample. This constant
// sets --count, the file names asked of NumberedPath and the expected number of directory entries,
// so the three stay in step.
constexpr int kCaptures = 1000;

TEST(CliSoak, AThousandCapturesEachEqualToTheScene) {
  TSimChild sim({"--scene", "counter", "--no-pacing"});
  ASSERT_FALSE(sim.Device().empty());
  TTempDir dir;
  TChild cli(RUVA_CLI_PATH,
             {"capture", "--port", sim.Device(), "--clock", "20 us", "--pretrigger", "0,0 %",
              "--count", std::to_string(kCaptures), "-o", dir.File("run.DAT")});
  ASSERT_EQ(cli.Wait(20 * 60 * 1000), 0) << cli.Err();

  int files = 0;
  for (int n = 1; n <= kCaptures; ++n) {
    const std::string path = ruva::cli::NumberedPath(dir.File("run.DAT"), n, kCaptures);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto parsed = ruva::analyzer::files::ParseCaptureRecord(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    ASSERT_TRUE(parsed.Record) << path << ": "
                               << ruva::analyzer::files::DescribeRecordError(parsed.Error);
    const auto& s = parsed.Record->Samples;
    // The cast back to a byte lets the counter wrap: after 255 comes 0, where plain int arithmetic
    // would expect 256. The first sample may have any value.
    for (int i = 1; i < ruva::analyzer::kSampleCount; ++i)
      ASSERT_EQ(s[i], static_cast<std::uint8_t>(s[i - 1] + 1)) << path << " sample " << i;
    ++files;
  }
  EXPECT_EQ(files, kCaptures);
  // The default-constructed iterator marks the end, so this counts directory entries; one leftover
  // side file would make it 1001.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), kCaptures)
      << "nothing else is left in the folder";
}

}  // namespace
}  // namespace ruva::test
