// The VCD and CSV texts of a capture: the time unit of each clock, values
// only where they change, and the CSV columns.

#include <gtest/gtest.h>

#include <sstream>

#include "analyzer/files/Export.h"

namespace ruva::analyzer::files {
namespace {

using ruva::analyzer::TAnalyzerState;

// Checks the VCD and CSV texts of one synthetic capture, with no window or file involved. In
// Toggling's samples CH0 alternates, CH7 rises at sample 1000 and the other channels stay 0, so
// every expected line can be worked out by hand. CaptureOf turns that state into the exporters'
// input. The cases vary only the source mode and the sample time, on which the time stamps depend.
TAnalyzerState Toggling(std::uint8_t mode, std::int32_t sampleTime) {
  TAnalyzerState s;
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
    s.Samples[i] = static_cast<std::uint8_t>((i >= 1000) << 7 | (i % 2));  // CH0 toggles
  s.SourceMode = mode;
  s.SampleTime = sampleTime;
  return s;
}

// The result runs from the key itself up to the line break, which is left out. A missing key gives
// an empty string, so the comparison fails with a readable text where substr would throw.
std::string LineAfter(const std::string& text, const std::string& key) {
  const auto at = text.find(key);
  if (at == std::string::npos) return {};
  return text.substr(at, text.find('\n', at) - at);
}

struct VcdCase {
  const char* name;
  std::uint8_t mode;
  std::int32_t sampleTime;
  const char* timescale;
  // Step of the time stamp from one sample to the next. A VCD time unit can only be 1, 10 or 100
  // of something, so 5 us is written as 1 us with a step of 5.
  int unitsPerSample;
};

class VcdTimescale : public ::testing::TestWithParam<VcdCase> {};

TEST_P(VcdTimescale, GivesTheRealSamplePeriod) {
  const VcdCase& c = GetParam();
  const std::string vcd = VcdText(CaptureOf(Toggling(c.mode, c.sampleTime)));
  EXPECT_EQ(LineAfter(vcd, "$timescale"), std::string("$timescale ") + c.timescale + " $end");
  // Sample 1 sets CH0 to 1; sample 1000 raises CH7 as well.
  EXPECT_NE(vcd.find("\n#" + std::to_string(c.unitsPerSample) + "\n1a\n"), std::string::npos);
  // Sample 999 is odd and 1000 is even, so CH0 falls at the very stamp where CH7 rises.
  EXPECT_NE(vcd.find("\n#" + std::to_string(1000 * c.unitsPerSample) + "\n0a\n1h\n"),
            std::string::npos);
  // The closing stamp is one past the last index, 2047, which gives the final sample a duration
  // too.
  EXPECT_TRUE(vcd.ends_with("\n#" + std::to_string(2048 * c.unitsPerSample) + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Table, VcdTimescale,
                         ::testing::Values(VcdCase{"TenMicroseconds", 0, 10, "10 us", 1},
                                           VcdCase{"FiveMicroseconds", 3, 5, "1 us", 5},
                                           VcdCase{"OneMillisecond", 4, 1000, "1 ms", 1},
                                           VcdCase{"SixteenMilliseconds", 0, 16000, "1 us", 16000},
                                           VcdCase{"ExternalClockOnePerSample", 1, 1, "1 us", 1},
                                           VcdCase{"StateModeOnePerSample", 5, 1, "1 us", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Vcd, OneWirePerChannelAndEveryValueAtTimeZero) {
  const std::string vcd = VcdText(CaptureOf(Toggling(0, 10)));
  for (int c = 0; c < 8; ++c) {
    const std::string id(1, static_cast<char>('a' + c));
    EXPECT_NE(vcd.find("$var wire 1 " + id + " CH" + std::to_string(c) + " $end"),
              std::string::npos);
    EXPECT_NE(vcd.find("$dumpvars\n"), std::string::npos);
  }
  EXPECT_NE(vcd.find("#0\n$dumpvars\n0a\n0b\n0c\n0d\n0e\n0f\n0g\n0h\n$end\n"), std::string::npos);
  // A constant channel is never written again.
  EXPECT_EQ(vcd.find("1b"), std::string::npos);
}

TEST(Csv, HeaderThenIndexTimeAndEightChannels) {
  std::istringstream csv(CsvText(CaptureOf(Toggling(0, 20))));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "sample,time,CH0,CH1,CH2,CH3,CH4,CH5,CH6,CH7");
  std::getline(csv, line);
  EXPECT_EQ(line, "0,0,0,0,0,0,0,0,0,0");
  std::getline(csv, line);
  EXPECT_EQ(line, "1,20,1,0,0,0,0,0,0,0");
  int rows = 2;
  std::string last;
  while (std::getline(csv, line)) last = line, ++rows;
  EXPECT_EQ(rows, 2048);
  // 2047 * 20 = 40940. The index is odd, so CH0 is 1, and it is past 1000, so CH7 is 1.
  EXPECT_EQ(last, "2047,40940,1,0,0,0,0,0,0,1");
  std::istringstream ext(CsvText(CaptureOf(Toggling(2, 1))));
  std::getline(ext, line);
  std::getline(ext, line);
  std::getline(ext, line);
  EXPECT_EQ(line, "1,1,1,0,0,0,0,0,0,0");  // time counts samples with an external clock
}

}  // namespace
}  // namespace ruva::analyzer::files
