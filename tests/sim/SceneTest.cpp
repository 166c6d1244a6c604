// The scenes: exact edge look-up, and that the I2C and LCD scenes read as the
// bus traffic they claim to be when sampled like the analyzer does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/Instrument.h"
#include "sim/Scene.h"
#include "sim/Scenes.h"

namespace ruva::sim {
namespace {

constexpr TNanos kUs = 1'000;

// CH0: 0 0 1 1 1 0 at a 10 ns quantum, period 60 ns.
TScene SmallScene() { return TScene({0x00, 0x02, 0x01, 0x03, 0x01, 0x00}, 10); }

struct EdgeCase {
  const char* name;
  TNanos t;
  EEdge edge;
  TNanos atOrAfter;
  TNanos atOrBefore;
};

class SimSceneEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(SimSceneEdges, FoundExactlyAcrossPeriodsAndBeforeTimeZero) {
  const auto& c = GetParam();
  const TScene scene = SmallScene();
  EXPECT_EQ(scene.EdgeAtOrAfter(c.t, c.edge), c.atOrAfter);
  EXPECT_EQ(scene.EdgeAtOrBefore(c.t, c.edge), c.atOrBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, SimSceneEdges,
                         ::testing::Values(EdgeCase{"OnRise", 20, EEdge::Rising, 20, 20},
                                           EdgeCase{"JustAfterRise", 21, EEdge::Rising, 80, 20},
                                           EdgeCase{"JustBeforeRise", 19, EEdge::Rising, 20, -40},
                                           EdgeCase{"FallWrapsToNextPeriod", 51, EEdge::Falling,
                                                    110, 50},
                                           EdgeCase{"NegativeTime", -15, EEdge::Falling, -10, -70},
                                           EdgeCase{"FarFuture", 6'000'000'005, EEdge::Rising,
                                                    6'000'000'020, 5'999'999'960}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimScene, ValuesRepeatWithThePeriodAndConstantCh0HasNoEdges) {
  const TScene scene = SmallScene();
  EXPECT_EQ(scene.PeriodNs(), 60);
  EXPECT_EQ(scene.At(35), 0x03);
  EXPECT_EQ(scene.At(35 + 60 * 1000), 0x03);
  EXPECT_EQ(scene.At(-25), 0x03);
  const TScene flat({0x02, 0x04}, 10);
  EXPECT_FALSE(flat.EdgeAtOrAfter(0, EEdge::Rising));
  EXPECT_FALSE(flat.EdgeAtOrBefore(0, EEdge::Falling));
}

TEST(SimScene, CounterSceneCountsWithCh0Fastest) {
  const TScene scene = MakeCounterScene();
  for (TNanos step : {0, 1, 2, 127, 255, 256, 1000})
    EXPECT_EQ(scene.At(step * kCounterStepNs + 5 * kUs), step & 0xFF) << step;
}

// ---- I2C: SCL = CH0, SDA = CH1, read phase by phase ------------------------

// Tokens: "S" START, "Sr" repeated START, "P" STOP, "A0+" a byte with ACK,
// "C3-" a byte with NACK. Each SCL-high phase is read by its SDA changes:
// none is a data bit, every fall a START and every rise a STOP.
std::vector<std::string> ReadI2c(const std::vector<std::uint8_t>& samples) {
  std::vector<std::string> tokens;
  bool open = false;
  int bits = 0;
  unsigned shift = 0;
  std::size_t i = 0;
  auto scl = [&](std::size_t k) { return samples[k] & 1; };
  auto sda = [&](std::size_t k) { return (samples[k] >> 1) & 1; };
  while (i < samples.size()) {
    while (i < samples.size() && !scl(i)) ++i;  // seek SCL high
    if (i >= samples.size()) break;
    const std::size_t high = i;
    while (i < samples.size() && scl(i)) ++i;  // follow the high phase
    if (i >= samples.size()) break;            // a phase cut by the end tells nothing
    const int first = sda(high);
    bool changed = false;
    for (std::size_t k = high + 1; k < i; ++k) {
      if (sda(k) == sda(k - 1)) continue;
      changed = true;
      if (sda(k)) {  // SDA rose while SCL was high
        tokens.push_back("P");
        open = false;
      } else {  // SDA fell while SCL was high
        tokens.push_back(open ? "Sr" : "S");
        open = true;
        bits = 0;
        shift = 0;
      }
    }
    if (changed) {
      continue;
    } else if (open) {
      if (bits < 8) shift = (shift << 1) | static_cast<unsigned>(first);
      if (++bits == 9) {
        char text[8];
        std::snprintf(text, sizeof text, "%02X%c", shift, first ? '-' : '+');
        tokens.push_back(text);
        bits = 0;
        shift = 0;
      }
    }
  }
  return tokens;
}

std::vector<std::uint8_t> SampleScene(const TScene& scene, TNanos from, TNanos period,
                                      std::size_t count) {
  std::vector<std::uint8_t> samples(count);
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = scene.At(from + static_cast<TNanos>(i) * period);
  return samples;
}

TEST(SimI2cScene, OneCycleAtTenMicrosecondsReadsAsWritesReadsAckNackRestartAndStops) {
  const TScene scene = MakeI2cScene();
  const TNanos cycle = 3;
  auto samples = SampleScene(scene, cycle * kI2cCycleNs, 10 * kUs, kI2cCycleNs / (10 * kUs));
  samples.back() &= ~1;  // SCL low at the end closes the idle phase after the last STOP
  const std::vector<std::string> expected = {"S",   "A0+", "10+", "33+", "55+", "P",  // write
                                             "S",   "A0+", "10+", "Sr",  "A1+", "33+",
                                             "55+", "C3-", "P",   // read back
                                             "S",   "90-", "P"};  // nobody at 0x48
  EXPECT_EQ(ReadI2c(samples), expected);
}

TEST(SimI2cScene, BothLinesStayHighFromEveryStopToTheNextStart) {
  const TScene scene = MakeI2cScene();
  const auto q =
      SampleScene(scene, kI2cQuantumNs / 2, kI2cQuantumNs, scene.PeriodNs() / kI2cQuantumNs);
  int stops = 0;
  for (std::size_t k = 1; k < q.size(); ++k) {
    if (!((q[k] & 1) && (q[k] & 2) && !(q[k - 1] & 2) && (q[k - 1] & 1))) continue;
    ++stops;  // SDA rose while SCL was high
    std::size_t next = k;
    while (next < q.size() && q[next] & 2) {
      ASSERT_TRUE(q[next] & 1) << "SCL pulse after the STOP at quantum " << k;
      ++next;
    }
  }
  EXPECT_EQ(stops, 3 * kI2cCycles);
}

TEST(SimI2cScene, EveryStartUpWindowShowsEachTransferWhole) {
  // 2048 samples of 10 µs from any phase, as a capture at the start-up
  // settings takes them; the cycle's data digit is written as '#'.
  const TScene scene = MakeI2cScene();
  for (TNanos start = 0; start < scene.PeriodNs(); start += 130 * kUs) {
    std::string text;
    for (std::string token : ReadI2c(SampleScene(scene, start, 10 * kUs, 2048))) {
      if (token.size() == 3 && token[0] == '3') token[1] = '#';
      text += token + " ";
    }
    EXPECT_NE(text.find("S A0+ 10+ 3#+ 55+ P"), std::string::npos) << start << ": " << text;
    EXPECT_NE(text.find("S A0+ 10+ Sr A1+ 3#+ 55+ C3- P"), std::string::npos) << start;
    EXPECT_NE(text.find("S 90- P"), std::string::npos) << start;
  }
}

// ---- LCD: E strobes on CH0, RS CH1, R/W CH2, D4..D7 CH4..CH7 ----------------

struct Strobe {
  bool rs;
  bool read;
  std::uint8_t nibble;
  std::size_t width;  // samples with E high
};

// Every run of E-high samples; checks that RS, R/W and data were set up one
// sample before E rose and held one sample after it fell.
std::vector<Strobe> ReadStrobes(const std::vector<std::uint8_t>& s) {
  std::vector<Strobe> strobes;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    if (!(s[i] & 1) || (s[i - 1] & 1)) continue;
    std::size_t end = i;
    while (end < s.size() && (s[end] & 1)) ++end;
    if (end >= s.size()) break;
    const auto lines = [](std::uint8_t v) { return v & 0xF6; };
    EXPECT_EQ(lines(s[i - 1]), lines(s[i])) << "setup at sample " << i;
    EXPECT_EQ(lines(s[end]), lines(s[end - 1])) << "hold at sample " << end;
    strobes.push_back({bool(s[i] & 2), bool(s[i] & 4), std::uint8_t(s[i] >> 4), end - i});
    i = end;
  }
  return strobes;
}

TEST(SimLcdScene, InitialisesIn4BitModeThenWritesTheText) {
  const TScene scene = MakeLcdScene();
  const TNanos cycle = 7;
  const auto strobes =
      ReadStrobes(SampleScene(scene, cycle * kLcdCycleNs, 10 * kUs, kLcdCycleNs / (10 * kUs)));
  ASSERT_GE(strobes.size(), 4u);
  // Four single nibbles put the controller into 4-bit mode.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(strobes[i].rs);
    EXPECT_EQ(strobes[i].nibble, i < 3 ? 0x3 : 0x2);
  }
  std::string text;
  std::vector<std::uint8_t> commands;
  bool sawRead = false;
  for (std::size_t i = 4; i + 1 < strobes.size(); i += 2) {
    const Strobe& high = strobes[i];
    const Strobe& low = strobes[i + 1];
    EXPECT_EQ(high.rs, low.rs);
    EXPECT_GE(high.width, 3u);  // several samples wide at 10 µs
    const auto byte = static_cast<std::uint8_t>(high.nibble << 4 | low.nibble);
    if (high.read)
      sawRead = true;
    else if (high.rs)
      text += static_cast<char>(byte);
    else
      commands.push_back(byte);
  }
  EXPECT_TRUE(sawRead);
  EXPECT_EQ(text, "RuVA v0.21LCD demo #7");
  EXPECT_EQ(commands, (std::vector<std::uint8_t>{0x28, 0x08, 0x01, 0x06, 0x0C, 0xC0}));
}

// The edges on CH2 over the whole table.
int Ch2Edges(const TScene& s) {
  int edges = 0;
  for (std::size_t q = 1; q < s.Table().size(); ++q)
    edges += ((s.Table()[q] ^ s.Table()[q - 1]) >> 2) & 1;
  return edges;
}

TEST(VaryingScene, NacksEverySeventhAndGlitchesEveryEleventhCapture) {
  const TScene plain = MakeVaryingScene(1);
  EXPECT_EQ(plain.Table(), MakeI2cScene().Table());
  const TScene nack = MakeVaryingScene(kVaryingNackEvery);
  EXPECT_NE(nack.Table(), plain.Table());
  EXPECT_EQ(Ch2Edges(nack), Ch2Edges(plain));
  const TScene glitch = MakeVaryingScene(kVaryingGlitchEvery);
  EXPECT_EQ(Ch2Edges(glitch), Ch2Edges(plain) + 2 * kI2cCycles);
  EXPECT_EQ(MakeVaryingScene(2 * kVaryingNackEvery).Table(), nack.Table());

  // The instrument takes the next scene at every capture's arm.
  TSimInstrument sim(MakeScene(ESceneKind::Varying));
  std::vector<int> seen;
  sim.SetSceneSequence([&seen](int n) {
    seen.push_back(n);
    return MakeVaryingScene(n);
  });
  const auto arm = link::ArmFrame({0, 0xFF, 20, 2, 8, 0});
  TNanos t = 0;
  for (int i = 0; i < 3; ++i) {
    sim.Receive(arm, t);
    t += 1'000'000'000;
    sim.TakeOutput(t);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(SceneSequence(ESceneKind::I2c));
}

}  // namespace
}  // namespace ruva::sim

namespace ruva::sim {
namespace {

// The board scene is the I2C scene with a UART on CH3: the bus lines are the
// I2C scene's, and each cycle's message reads back, bit by bit, at its baud.
TEST(BoardScene, TheI2cBusWithEachCyclesMessageOnCh3) {
  const TScene board = MakeBoardScene();
  const TScene i2c = MakeI2cScene();
  ASSERT_EQ(board.Table().size(), i2c.Table().size());
  for (std::size_t q = 0; q < board.Table().size(); ++q)
    ASSERT_EQ(board.Table()[q] & 0xF7, i2c.Table()[q] & 0xF7) << q;
  constexpr std::size_t kBit = 1'000'000'000 / kBoardBaud / kI2cQuantumNs;
  const std::size_t cycleQuanta = static_cast<std::size_t>(kI2cCycleNs / kI2cQuantumNs);
  for (int c = 0; c < kI2cCycles; ++c) {
    std::string text;
    std::size_t q = c * cycleQuanta + kBoardUartStartQuantum;
    EXPECT_TRUE(board.Table()[q - 1] & 0x08) << "idle before the start bit";
    for (int byte = 0; byte < 4; ++byte, q += 10 * kBit) {
      auto level = [&](int bit) { return (board.Table()[q + bit * kBit + kBit / 2] >> 3) & 1; };
      EXPECT_EQ(level(0), 0) << "start bit";
      EXPECT_EQ(level(9), 1) << "stop bit";
      int value = 0;
      for (int bit = 0; bit < 8; ++bit) value |= level(1 + bit) << bit;
      text += static_cast<char>(value);
    }
    EXPECT_EQ(text, "OK" + std::string(1, static_cast<char>('0' + c)) + "\n");
  }
  EXPECT_EQ(SceneKindFromName("board"), ESceneKind::Board);
}

}  // namespace
}  // namespace ruva::sim
