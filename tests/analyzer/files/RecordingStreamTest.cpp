// The streaming readers: samples as the file holds them, chunk by chunk, for
// sessions of any unit size and chunking, VCD time steps and CSV rates; only
// regular files; and the hostile files, each read to a clear message or a
// sound capture in bounded memory.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "analyzer/files/Export.h"
#include "analyzer/files/ExportSigrok.h"
#include "analyzer/files/Import.h"
#include "support/HostileRecordings.h"
#include "support/TempDir.h"

namespace ruva::analyzer::files {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct TRead {
  TRecordingHeader header;
  std::vector<std::uint8_t> samples;
  std::size_t chunks = 0;
  std::string error;
};

// The whole stream, with SkipRepeats never called: every sample made.
TRead ReadAll(TResult<std::unique_ptr<IRecordingStream>> opened) {
  TRead r;
  if (!opened) {
    r.error = opened.Error();
    return r;
  }
  IRecordingStream& s = *opened.Value();
  r.header = s.Header();
  while (true) {
    auto chunk = s.Next();
    if (!chunk) {
      r.error = chunk.Error();
      return r;
    }
    if (chunk.Value().empty()) return r;
    EXPECT_EQ(chunk.Value().size() % r.header.unitSize, 0u);
    r.samples.insert(r.samples.end(), chunk.Value().begin(), chunk.Value().end());
    ++r.chunks;
  }
}

TEST(RecordingStream, SessionsOfAnyUnitSizeInSeveralChunksStreamWhole) {
  test::TTempDir dir;
  // 16 probes of which 3 are named, unit size 2, three chunks of 1 MiB whose
  // sample boundaries do not fall on the chunks' (a unit torn across two).
  std::string device =
      "samplerate=62.5 Hz\ntotal probes=16\nprobe1=SCL\nprobe2=SDA\nprobe10=late\nunitsize=2\n";
  auto fill = [](std::vector<char>& b, std::size_t mib) {
    for (std::size_t i = 0; i < b.size(); ++i)
      b[i] = static_cast<char>((mib * b.size() + i) * 7 / 3);
  };
  // Chunks of 1 MiB each: a sample of 2 bytes never straddles them here, so
  // also one of an odd length.
  ASSERT_TRUE(test::WriteSession(dir.File("wide.sr"), device, 3, 1, fill));
  const TRead r = ReadAll(OpenRecording(dir.File("wide.sr")));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.header.format, ERecordingFormat::SigrokSession);
  EXPECT_EQ(r.header.unitSize, 2u);
  ASSERT_EQ(r.header.channelNames.size(), 10u);
  EXPECT_EQ(r.header.channelNames[0], "SCL");
  EXPECT_EQ(r.header.channelNames[2], "");  // not recorded
  EXPECT_EQ(r.header.channelNames[9], "late");
  EXPECT_EQ(r.header.rateMilliHz, 62'500u);
  EXPECT_EQ(r.header.sampleRate, 63u);
  EXPECT_EQ(r.header.stepPs, 16'000'000'000u);
  EXPECT_EQ(r.header.sampleCount, 3u << 19);
  ASSERT_EQ(r.samples.size(), 3u << 20);
  std::vector<char> expect(1 << 20);
  for (std::size_t m = 0; m < 3; ++m) {
    fill(expect, m);
    EXPECT_EQ(std::memcmp(r.samples.data() + (m << 20), expect.data(), expect.size()), 0) << m;
  }
  EXPECT_GE(r.chunks, 3u);  // never all at once

  // Chunks of odd sizes: samples are still whole.
  std::array<std::uint8_t, kSampleCount> ours{};
  for (int i = 0; i < kSampleCount; ++i) ours[i] = static_cast<std::uint8_t>(i * 13);
  const auto sr = SigrokSessionBytes(ours, 10, DefaultChannelNames()).Value();
  const TRead back = ReadAll(OpenRecordingBytes(sr));
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.samples, std::vector<std::uint8_t>(ours.begin(), ours.end()));
  EXPECT_EQ(back.header.sampleRate, 100'000u);
  // The rate overridden.
  EXPECT_EQ(ReadAll(OpenRecordingBytes(sr, {.rateHz = 8'000'000})).header.stepPs, 125'000u);
}

TEST(RecordingStream, ProbesPastTheUnitSizeCarryNothing) {
  // Old sessions list 16 probes in one-byte units, as sigrok-cli reads them.
  test::TTempDir dir;
  std::string device = "samplerate=1 MHz\ntotal probes=16\n";
  for (int i = 1; i <= 16; ++i)
    device += "probe" + std::to_string(i) + "=P" + std::to_string(i) + "\n";
  device += "unitsize=1\n";
  ASSERT_TRUE(test::WriteSession(
      dir.File("old.sr"), device, 1, 1,
      [](std::vector<char>& b, std::size_t) { std::fill(b.begin(), b.end(), 0x41); }));
  const TRead r = ReadAll(OpenRecording(dir.File("old.sr")));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.header.channelNames.size(), 8u);
  EXPECT_EQ(r.header.channelNames.back(), "P8");
  EXPECT_EQ(r.samples.size(), 1u << 20);
}

// Every session of the test data streams the samples sigrok-cli gives of it.
TEST(RecordingStream, SessionsGiveWhatSigrokCliReads) {
  if (std::system("sigrok-cli --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "sigrok-cli is not installed";
  test::TTempDir dir;
  int files = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(RUVA_TEST_DATA) + "/recordings")) {
    if (entry.path().extension() != ".sr") continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    const std::string theirs = dir.File("theirs.bin");
    ASSERT_EQ(
        std::system(("sigrok-cli -i '" + entry.path().string() + "' -O binary -o '" + theirs + "'")
                        .c_str()),
        0);
    const TRead ours = ReadAll(OpenRecording(entry.path().string()));
    ASSERT_EQ(ours.error, "");
    const std::string bytes = dir.Read("theirs.bin");
    EXPECT_TRUE(ours.samples.size() == bytes.size() &&
                std::memcmp(ours.samples.data(), bytes.data(), bytes.size()) == 0)
        << ours.samples.size() << " bytes, sigrok-cli " << bytes.size();
  }
  EXPECT_GE(files, 5);
}

TEST(RecordingStream, VcdGivesASamplePerTimeStepAndSkipsLongRuns) {
  const std::string vcd =
      "$timescale 10 ns $end\n$var wire 1 ! a $end\n$var wire 2 \" bus [1:0] $end\n$enddefinitions "
      "$end\n"
      "#5\n0!\nb10 \"\n#8\n1!\n#10\nb01 \"\n#5000010\n0!\n#5000012\n";
  const TRead r = ReadAll(OpenRecordingBytes(Bytes(vcd)));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.header.channelNames, (std::vector<std::string>{"a", "bus[0]", "bus[1]"}));
  EXPECT_EQ(r.header.stepPs, 10'000u);
  EXPECT_EQ(r.header.sampleRate, 100'000'000u);
  // From #5: 3 samples of a=0 bus=10, 2 of a=1 bus=10, 5000000 of a=1 bus=01, 2 of a=0 bus=01.
  ASSERT_EQ(r.samples.size(), 3u + 2 + 5'000'000 + 2);
  EXPECT_EQ(r.samples[0], 0b100);
  EXPECT_EQ(r.samples[3], 0b101);
  EXPECT_EQ(r.samples[5], 0b011);
  EXPECT_EQ(r.samples[5'000'004], 0b011);
  EXPECT_EQ(r.samples[5'000'005], 0b010);
  EXPECT_EQ(r.samples.back(), 0b010);

  // A reader that skips makes none of the long run.
  auto opened = OpenRecordingBytes(Bytes(vcd));
  IRecordingStream& s = *opened.Value();
  std::uint64_t made = 0, skipped = 0;
  for (auto chunk = s.Next(); chunk.Ok() && !chunk.Value().empty(); chunk = s.Next()) {
    made += chunk.Value().size();
    skipped += s.SkipRepeats(~0ull);
  }
  EXPECT_EQ(made + skipped, r.samples.size());
  EXPECT_LT(made, 2000u);
}

TEST(RecordingStream, CsvAtTheStepOfItsTimesOrAtARate) {
  const std::string csv = "Time [s],A,B\n0.000010,0,1\n0.000030,1,1\n0.000031,1,0\n0.000050,0,0\n";
  const TRead r = ReadAll(OpenRecordingBytes(Bytes(csv)));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.header.stepPs, 1'000'000u);  // every time is a whole microsecond from the first
  EXPECT_EQ(r.header.sampleRate, 1'000'000u);
  ASSERT_EQ(r.samples.size(), 41u);
  EXPECT_EQ(r.samples[0], 0b10);
  EXPECT_EQ(r.samples[19], 0b10);
  EXPECT_EQ(r.samples[20], 0b11);
  EXPECT_EQ(r.samples[21], 0b01);
  EXPECT_EQ(r.samples[40], 0b00);
  // At 100 kHz a row holds from the first sample at or after its time:
  // the 1 us pulse of B=1 at 30 us is lost in the 10 us sample it falls in.
  const TRead slow = ReadAll(OpenRecordingBytes(Bytes(csv), {.rateHz = 100'000}));
  ASSERT_EQ(slow.error, "");
  EXPECT_EQ(slow.samples, (std::vector<std::uint8_t>{0b10, 0b10, 0b11, 0b01, 0b00}));
  // Our own CSV export (sample, time in us) reads the same way.
  TAnalyzerState s;
  for (int i = 0; i < kSampleCount; ++i) s.Samples[i] = static_cast<std::uint8_t>(i / 5);
  s.SampleTime = 20;
  const std::string ours = CsvText(CaptureOf(s));
  const TRead o = ReadAll(OpenRecordingBytes(Bytes(ours)));
  ASSERT_EQ(o.error, "");
  EXPECT_EQ(o.header.stepPs, 20'000'000u);
  EXPECT_EQ(o.samples, std::vector<std::uint8_t>(s.Samples.begin(), s.Samples.end()));
}

struct THostileCase {
  const char* name;
  std::optional<std::uint64_t> rateHz;
  const char* message;  // empty: a sound capture
};

class HostileRecordings : public ::testing::TestWithParam<THostileCase> {};

std::string PathOf(const char* name) {
  for (const auto& f : test::HostileRecordings())
    if (f.name == std::string(name)) return f.path;
  return "(none)";
}

long PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

TEST_P(HostileRecordings, GiveAClearMessageOrASoundCaptureInBoundedMemory) {
  const THostileCase& c = GetParam();
  TRecordingOptions options;
  options.rateHz = c.rateHz;
  auto read = ReadRecordingFile(PathOf(c.name), options);
  std::string outcome;
  if (read) {
    const TImportSpan span = DefaultImportSpan(read.Value());
    const auto samples = ImportSamples(read.Value(), span);
    outcome = samples ? "" : samples.Error();
    const double coverage = ImportCoverage(read.Value(), span);
    EXPECT_GT(coverage, 0.0);
    EXPECT_LE(coverage, 1.0);
    EXPECT_GE(span.startPs, 0);
  } else {
    outcome = read.Error();
  }
  if (*c.message == '\0')
    EXPECT_EQ(outcome, "");
  else
    EXPECT_NE(outcome.find(c.message), std::string::npos) << outcome;
  // A reader that held the file would need gigabytes.
  EXPECT_LT(PeakRssMb(), 512);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileRecordings,
    ::testing::Values(THostileCase{"Bomb64MiB", {}, ""}, THostileCase{"Bomb1000MiB", {}, ""},
                      THostileCase{"HugeMetadata", {}, "metadata is too large"},
                      THostileCase{"OneHertz10MSamples", {}, "longer than the 106 days"},
                      THostileCase{"OneHertz10MSamples", 1'000'000, ""},
                      THostileCase{"Sparse3GBVcd", {}, "no VCD text"},
                      THostileCase{"CsvTimes9e6s", {}, "more than 106 days"},
                      THostileCase{"CsvFarTimes", {}, ""},
                      THostileCase{"Folder", {}, "is a folder, not a recording file"},
                      THostileCase{"Fifo", {}, "is a pipe, not a recording file"},
                      THostileCase{"DevZero", {}, "is a device, not a recording file"}),
    [](const auto& info) {
      return std::string(info.param.name) + (info.param.rateHz ? "AtARate" : "");
    });

}  // namespace
}  // namespace ruva::analyzer::files
