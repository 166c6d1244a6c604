/*
 * Feeds replies to ReceiveBytes and checks where the bytes end up in the state. ReceiveIndex
 * carries the position between calls: at -1 the next byte is the status, and from 0 on it counts
 * the samples stored. At 2048 BufferFull is set and later bytes are dropped.
 */
#include <gtest/gtest.h>

#include <vector>

#include "analyzer/acquisition/Reception.h"

namespace ruva::analyzer {
namespace {

// The status byte and 2048 samples. A step of 7 repeats only after 256 samples, so a sample stored
// one place off shows up.
std::vector<std::uint8_t> Reply(std::size_t extra = 0) {
  std::vector<std::uint8_t> r(2049 + extra);
  r[0] = 'D';
  for (std::size_t i = 1; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return r;
}

TAnalyzerState Armed() {
  TAnalyzerState s;
  s.ReceiveIndex = -1;
  s.StatusByte = ' ';
  return s;
}

// The last chunk may be shorter: 2049 bytes in chunks of 100 end with 49. A chunk of 0 would loop
// forever.
void Feed(TAnalyzerState& s, const std::vector<std::uint8_t>& bytes, std::size_t chunk) {
  for (std::size_t at = 0; at < bytes.size(); at += chunk)
    ReceiveBytes(s, bytes.data() + at, static_cast<int>(std::min(chunk, bytes.size() - at)));
}

class ReplyInChunks : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ReplyInChunks, FillsSamplesIdentically) {
  const auto reply = Reply();
  TAnalyzerState s = Armed();
  Feed(s, reply, GetParam());
  EXPECT_EQ(s.StatusByte, 'D');
  EXPECT_EQ(s.ReceiveIndex, 2048);
  EXPECT_EQ(s.BufferFull, 1);
  EXPECT_TRUE(std::equal(s.Samples.begin(), s.Samples.end(), reply.begin() + 1));
}

INSTANTIATE_TEST_SUITE_P(Chunks, ReplyInChunks, ::testing::Values(1, 100, 192, 2049, 4096));

TEST(Reception, SurplusBytesAreDropped) {
  TAnalyzerState s = Armed();
  Feed(s, Reply(1), 4096);
  const auto samples = s.Samples;
  std::uint8_t more[3] = {1, 2, 3};
  ReceiveBytes(s, more, 3);
  EXPECT_EQ(s.Samples, samples);
  EXPECT_EQ(s.ReceiveIndex, 2048);
  EXPECT_EQ(s.BufferFull, 1);
}

TEST(Reception, BufferFullOnlyAfterTheLastSample) {
  TAnalyzerState s = Armed();
  const auto reply = Reply();
  // Status plus 2047 samples, one short of full.
  ReceiveBytes(s, reply.data(), 2048);
  EXPECT_EQ(s.BufferFull, 0);
  ReceiveBytes(s, reply.data(), 0);
  EXPECT_EQ(s.BufferFull, 0);
  ReceiveBytes(s, reply.data() + 2048, 1);
  EXPECT_EQ(s.BufferFull, 1);
}

TEST(Reception, BytesBeforeTheFirstArmAreSamplesFromZero) {
  // Since the index is not -1, the first byte is not taken as a status.
  TAnalyzerState s;  // ReceiveIndex 0, as at start-up
  const std::uint8_t stray[2] = {0x11, 0x22};
  ReceiveBytes(s, stray, 2);
  EXPECT_EQ(s.Samples[0], 0x11);
  EXPECT_EQ(s.Samples[1], 0x22);
  EXPECT_EQ(s.StatusByte, 0);
}

}  // namespace
}  // namespace ruva::analyzer
