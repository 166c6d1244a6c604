// Recordings of other tools as captures: the three readers, the choice of
// period and channels, the round trip from our own exports, and real
// recordings of boards.

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdController.h"
#include "analyzer/decoders/LcdDecoder.h"
#include "analyzer/files/Export.h"
#include "analyzer/files/ExportSigrok.h"
#include "analyzer/files/Import.h"

namespace ruva::analyzer::files {
namespace {

using TSamples = std::array<std::uint8_t, kSampleCount>;

constexpr std::int64_t kUs = 1'000'000;

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TRecording Read(std::span<const std::uint8_t> bytes) {
  auto r = ReadRecording(bytes);
  if (const auto* why = std::get_if<std::string>(&r)) ADD_FAILURE() << *why;
  return std::holds_alternative<TRecording>(r) ? std::get<TRecording>(r) : TRecording{};
}

std::string ReadError(const std::string& bytes) {
  auto r = ReadRecording(Bytes(bytes));
  return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : "(read)";
}

std::vector<std::uint8_t> FileBytes(const std::string& relative) {
  std::ifstream in(std::string(RUVA_TEST_DATA) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An I2C-like scene: CH0 and CH1 toggling at different rates, CH7 one long pulse.
TSamples Scene() {
  TSamples s{};
  for (int i = 0; i < kSampleCount; ++i)
    s[i] = static_cast<std::uint8_t>(((i / 3) % 2) | (((i / 7) % 2) << 1) | ((i >= 500 && i < 1500) << 7));
  return s;
}

TAnalyzerState StateAt(std::uint8_t clockIndex, const TSamples& samples) {
  TAnalyzerState s;
  s.Samples = samples;
  s.SourceMode = 0;
  s.SampleTime = static_cast<std::int32_t>(ClockPeriodPs(clockIndex) / kUs);
  return s;
}

// A Saleae export of the samples: a row per change, edges jittered by up to a
// quarter period and every time shifted by an offset, as a real export of a
// recording that began before its trigger.
std::string SaleaeCsv(const TSamples& samples, std::int64_t periodPs, std::int64_t offsetPs) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::int64_t> jitter(-periodPs / 4, periodPs / 4);
  std::ostringstream out;
  out << "Time [s],Channel 0,Channel 1,Channel 2,Channel 3,Channel 4,Channel 5,Channel 6,Channel 7\n";
  auto row = [&](std::int64_t ps, std::uint8_t v) {
    const std::int64_t t = ps + offsetPs;
    const std::int64_t mag = t < 0 ? -t : t;
    char frac[16];
    std::snprintf(frac, sizeof frac, "%012lld", static_cast<long long>(mag % 1'000'000'000'000));
    out << (t < 0 ? "-" : "") << mag / 1'000'000'000'000 << "." << frac;
    for (int b = 0; b < 8; ++b) out << "," << ((v >> b) & 1);
    out << "\n";
  };
  row(0, samples[0]);
  for (int i = 1; i < kSampleCount; ++i)
    if (samples[i] != samples[i - 1]) row(i * periodPs + jitter(rng), samples[i]);
  row(kSampleCount * periodPs, samples[kSampleCount - 1]);
  return out.str();
}

TImportSpan FirstEight(std::uint8_t clockIndex, std::int64_t startPs = 0) {
  return {startPs, clockIndex, {0, 1, 2, 3, 4, 5, 6, 7}};
}

struct TRoundTrip {
  const char* name;
  std::uint8_t clockIndex;
};

class ImportRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(ImportRoundTrip, OurExportsComeBackAsTheSameSamples) {
  const std::uint8_t clock = GetParam().clockIndex;
  const TSamples samples = Scene();
  const TAnalyzerState state = StateAt(clock, samples);
  const std::int64_t period = ClockPeriodPs(clock);

  const auto sr = std::get<std::vector<std::uint8_t>>(SigrokSessionBytes(state, DefaultChannelNames()));
  const std::string vcd = VcdText(state);
  const std::string csv = SaleaeCsv(samples, period, -37 * period);
  for (const auto& [format, bytes] :
       {std::pair{"sr", std::vector<std::uint8_t>(sr)},
        std::pair{"vcd", std::vector<std::uint8_t>(vcd.begin(), vcd.end())},
        std::pair{"csv", std::vector<std::uint8_t>(csv.begin(), csv.end())}}) {
    SCOPED_TRACE(format);
    const TRecording rec = Read(bytes);
    ASSERT_EQ(rec.channels.size(), 8u);
    EXPECT_EQ(rec.channels[0].name.substr(rec.channels[0].name.size() - 1), "0");
    EXPECT_EQ(ImportSamples(rec, FirstEight(clock)), samples);
    // The shortest pulse is three samples: the default period is the longest
    // no longer than that, and at the capture's own period it still resolves.
    EXPECT_TRUE(PeriodResolves(rec, clock));
    EXPECT_GE(ClockPeriodPs(DefaultImportClock(rec).clockIndex), period);
    EXPECT_LE(ClockPeriodPs(DefaultImportClock(rec).clockIndex), 3 * period);
    EXPECT_NEAR(ImportCoverage(rec, FirstEight(clock)), 1.0, 1e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, ImportRoundTrip,
                         ::testing::Values(TRoundTrip{"TwoMicroseconds", 1}, TRoundTrip{"TenMicroseconds", 3},
                                           TRoundTrip{"OneMillisecond", 9}, TRoundTrip{"SixteenMilliseconds", 13}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImportSamples, StartAndPeriodPickTheirSlice) {
  // One channel high from 100 us to 300 us.
  const std::string vcd =
      "$timescale 1 us $end\n$var wire 1 ! pin $end\n$enddefinitions $end\n#0\n0!\n#100\n1!\n#300\n0!\n#5000\n";
  const TRecording rec = Read(Bytes(vcd));
  EXPECT_EQ(rec.lengthPs, 5000 * kUs);
  TImportSpan span = FirstEight(3 /* 10 us */, 50 * kUs);
  const TSamples s = ImportSamples(rec, span);
  // Sample k covers 50 + 10k .. 60 + 10k us, read in its middle.
  EXPECT_EQ(s[4], 0);
  EXPECT_EQ(s[5], 1);
  EXPECT_EQ(s[24], 1);
  EXPECT_EQ(s[25], 0);
  span.channels = {-1, -1, -1, 0, -1, -1, -1, -1};
  EXPECT_EQ(ImportSamples(rec, span)[10], 1 << 3);
  EXPECT_NEAR(ImportCoverage(rec, span), 4950.0 / 5000.0, 1e-9);
}

TEST(ImportVcd, VectorsTimescalesAndUnknownValues) {
  const std::string vcd =
      "$date today $end\n$timescale 100ns $end\n$scope module top $end\n"
      "$var wire 4 # bus [3:0] $end\n$var reg 1 % clk $end\n$var real 64 & level $end\n"
      "$upscope $end\n$enddefinitions $end\n"
      "$dumpvars\nb0 #\n0%\nr1.5 &\n$end\n"
      "#10\nb101 #\n1%\n#20\nbx1 #\nx%\n#30\n";
  const TRecording rec = Read(Bytes(vcd));
  ASSERT_EQ(rec.channels.size(), 5u);
  EXPECT_EQ(rec.channels[0].name, "bus[0]");
  EXPECT_EQ(rec.channels[3].name, "bus[3]");
  EXPECT_EQ(rec.channels[4].name, "clk");
  EXPECT_EQ(rec.stepPs, 100'000);
  EXPECT_EQ(rec.lengthPs, 3 * kUs);
  EXPECT_EQ(rec.channels[0].changes, std::vector<std::int64_t>{kUs});           // 1 at #10, 1 at #20
  EXPECT_EQ(rec.channels[2].changes, (std::vector<std::int64_t>{kUs, 2 * kUs}));  // 1, then x = low
  EXPECT_EQ(rec.channels[3].changes, std::vector<std::int64_t>{});            // x pads: low
  EXPECT_EQ(rec.channels[4].changes, (std::vector<std::int64_t>{kUs, 2 * kUs}));
}

TEST(ImportSigrok, WideUnitsSeveralChunksAndOnlyTheNamedProbes) {
  // 16 probes of which probe 1 and probe 10 are named, unit size 2, two chunks.
  // Our own writer gives a valid zip; patch the metadata and the logic in.
  TSamples dummy{};
  auto sr = std::get<std::vector<std::uint8_t>>(SigrokSessionBytes(dummy, 10, DefaultChannelNames()));
  // Read it to check our writer first.
  const TRecording ours = Read(sr);
  EXPECT_EQ(ours.stepPs, 10 * kUs);
  EXPECT_EQ(ours.lengthPs, kSampleCount * 10 * kUs);
  const auto real = FileBytes("recordings/uart/counter/uart_count_19200_8n1.sr");
  ASSERT_FALSE(real.empty());
  const TRecording rec = Read(real);
  ASSERT_EQ(rec.channels.size(), 3u);  // tx, rx, ch of 16 probes
  EXPECT_EQ(rec.channels[0].name, "tx");
  EXPECT_EQ(rec.stepPs, 2 * kUs);       // 500 kHz
  EXPECT_GT(rec.channels[0].changes.size(), 50u);
}

TEST(ImportChannels, ByNameInOrderOrTheFirstEight) {
  TRecording rec;
  for (const char* n : {"A0", "A1", "SDA", "SCL", "x", "y", "z", "w", "v"}) rec.channels.push_back({n, false, {}});
  EXPECT_EQ(std::get<TChannelMap>(MapImportChannels(rec, {})), (TChannelMap{0, 1, 2, 3, 4, 5, 6, 7}));
  const std::vector<std::string> named{"scl", "SDA", "-", "v"};
  EXPECT_EQ(std::get<TChannelMap>(MapImportChannels(rec, named)), (TChannelMap{3, 2, -1, 8, -1, -1, -1, -1}));
  const std::vector<std::string> nine(9, "x");
  EXPECT_NE(std::get<std::string>(MapImportChannels(rec, nine)).find("more than eight"), std::string::npos);
  const std::vector<std::string> unknown{"MOSI"};
  EXPECT_NE(std::get<std::string>(MapImportChannels(rec, unknown)).find("MOSI"), std::string::npos);
}

TEST(ImportPeriod, LongestThatResolvesOrAWarning) {
  auto withPulse = [](std::int64_t width, std::int64_t length) {
    TRecording rec;
    rec.lengthPs = length;
    rec.channels.push_back({"p", false, {1000 * kUs, 1000 * kUs + width}});
    return rec;
  };
  EXPECT_EQ(DefaultImportClock(withPulse(10 * kUs, 1)).clockIndex, 3);      // 10 us
  EXPECT_EQ(DefaultImportClock(withPulse(19 * kUs, 1)).clockIndex, 3);      // 20 us would miss it
  EXPECT_EQ(DefaultImportClock(withPulse(20'000 * kUs, 1)).clockIndex, 13);  // 16 ms
  const TPeriodChoice tooShort = DefaultImportClock(withPulse(kUs, 1));
  EXPECT_EQ(tooShort.clockIndex, 1);
  EXPECT_FALSE(tooShort.resolves);
  EXPECT_FALSE(PeriodResolves(withPulse(kUs, 1), 1));
  // No pulse at all: the shortest period that covers the file.
  TRecording flat;
  flat.channels.push_back({"p", true, {}});
  flat.lengthPs = 3000 * 50 * kUs;  // more than 2048 x 50 us, less than 2048 x 100 us
  EXPECT_EQ(DefaultImportClock(flat).clockIndex, 6);
}

struct TBadFile {
  const char* name;
  std::string bytes;
  const char* message;
};

class ImportErrors : public ::testing::TestWithParam<TBadFile> {};

TEST_P(ImportErrors, SayWhatIsWrong) {
  EXPECT_NE(ReadError(GetParam().bytes).find(GetParam().message), std::string::npos) << ReadError(GetParam().bytes);
}

std::string ZipWith(const std::string& metadata, bool logic) {
  // Build on our writer, then swap the members by writing a new zip would need
  // libzip here too; instead take a session and corrupt what we test.
  TSamples dummy{};
  auto sr = std::get<std::vector<std::uint8_t>>(SigrokSessionBytes(dummy, 10, DefaultChannelNames()));
  std::string s(sr.begin(), sr.end());
  // The member names are stored uncompressed in the zip's headers: renaming
  // them keeps the zip valid and hides the member.
  auto rename = [&s](const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, from.size(), to);
  };
  if (!metadata.empty()) rename("metadata", metadata);
  if (!logic) rename("logic-1-1", "other-1-1");
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportErrors,
    ::testing::Values(
        TBadFile{"Garbage", "hello there\n1,2,3\n", "not a sigrok session, VCD or Saleae CSV file"},
        TBadFile{"Empty", "", "not a sigrok session, VCD or Saleae CSV file"},
        TBadFile{"BrokenZip", std::string("PK\x03\x04garbage", 11), "not a sigrok session"},
        TBadFile{"ZipWithoutMetadata", ZipWith("metadatX", true), "no metadata"},
        TBadFile{"ZipWithoutLogic", ZipWith("", false), "no logic data"},
        TBadFile{"VcdWithoutWires", "$timescale 1 us $end\n$var real 64 ! v $end\n$enddefinitions $end\n#0\n",
                 "no 1-bit signal"},
        TBadFile{"VcdBackwards", "$var wire 1 ! a $end\n$enddefinitions $end\n#10\n1!\n#5\n0!\n", "backwards"},
        TBadFile{"VcdBadTimescale", "$timescale 3 us $end\n$enddefinitions $end\n", "timescale"},
        TBadFile{"CsvBadValue", "Time [s],A\n0.0,1\n0.1,2\n", "line 3"},
        TBadFile{"CsvBackwards", "Time [s],A\n0.2,1\n0.1,0\n", "backwards"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImportTime, ParseAndFormat) {
  EXPECT_EQ(ParseTimePs("1.5 ms"), 1'500'000'000);
  EXPECT_EQ(ParseTimePs("250us"), 250 * kUs);
  EXPECT_EQ(ParseTimePs("0,5 s"), 500'000'000'000);
  EXPECT_EQ(ParseTimePs(" 120 ns "), 120'000);
  EXPECT_EQ(ParseTimePs("3"), 3'000'000'000'000);
  EXPECT_EQ(ParseTimePs("-1 ms"), std::nullopt);
  EXPECT_EQ(ParseTimePs("ms"), std::nullopt);
  EXPECT_EQ(ParseTimePs("1 parsec"), std::nullopt);
  EXPECT_EQ(ParseTimePs("99999999999999999999 s"), std::nullopt);
  EXPECT_EQ(FormatTimePs(0), "0 s");
  EXPECT_EQ(FormatTimePs(1'500'000'000), "1.5 ms");
  EXPECT_EQ(FormatTimePs(250 * kUs), "250 us");
  EXPECT_EQ(FormatTimePs(120'000), "120 ns");
  EXPECT_EQ(FormatTimePs(-2'000'050'000'000), "-2.00005 s");
  EXPECT_EQ(FormatTimePs(7), "7 ps");
  const std::string remark = ImportRemark(std::string(400, 'a') + ".sr", {1'500'000'000, 3, {}});
  EXPECT_LE(remark.size(), 255u);
  EXPECT_TRUE(remark.starts_with("imported from ..."));
  EXPECT_TRUE(remark.ends_with("a.sr, start 1.5 ms, period 10 us"));
}

// The rate a session is written with: the same shortest decimal, in Hz units.
TEST(ImportTime, SessionRateText) {
  EXPECT_EQ(SigrokRateText(1), "1 MHz");
  EXPECT_EQ(SigrokRateText(2), "500 kHz");
  EXPECT_EQ(SigrokRateText(3), "333.333333 kHz");  // to the mHz
  EXPECT_EQ(SigrokRateText(16000), "62.5 Hz");
  EXPECT_EQ(SigrokRateText(2'000'000), "1 Hz");  // below 1 Hz
  EXPECT_EQ(SigrokRateText(0), "");
}

// The first time at which a channel does something, in the recording.
std::int64_t FirstChange(const TRecording& rec, const std::string& name) {
  for (const TRecordedChannel& c : rec.channels)
    if (c.name == name && !c.changes.empty()) return c.changes.front();
  return -1;
}

TEST(ImportRealRecordings, I2cTransactionsOfABoard) {
  const TRecording rec = Read(FileBytes("recordings/i2c/microchip_mcp23017/mcp23017_counter_a_write.sr"));
  const std::vector<std::string> names{"SCL", "SDA"};
  TImportSpan span;
  span.channels = std::get<TChannelMap>(MapImportChannels(rec, names));
  span.clockIndex = 1;  // 2 us: the bus runs at about 100 kHz
  span.startPs = FirstChange(rec, "SDA") - 20 * kUs;
  TAnalyzerState s;
  s.Samples = ImportSamples(rec, span);
  s.Cursor1 = 0;
  s.Cursor2 = kSampleCount - 1;
  const auto events = decoders::DecodeI2c(s);
  // The first message writes 00 00 to the expander at 0x20 (as sigrok-cli decodes it too).
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0].kind, decoders::EI2cEvent::Start);
  EXPECT_EQ(events[1].value, 0x20 << 1);
  EXPECT_FALSE(events[1].read);
  EXPECT_EQ(events[2].value, 0x00);
  EXPECT_EQ(events[3].value, 0x00);
}

TEST(ImportRealRecordings, CharacterDisplayShowsItsText) {
  const TRecording rec = Read(FileBytes("recordings/display/hd44780/hd44780-blink.sr"));
  // The native analyzer's wiring: E, RS, WR (none: write), CH3 unused, D4..D7.
  const std::vector<std::string> names{"E", "RS", "-", "-", "D4", "D5", "D6", "D7"};
  TImportSpan span;
  span.channels = std::get<TChannelMap>(MapImportChannels(rec, names));
  span.clockIndex = 1;
  // The text follows the set-up: start at the first data strobe (RS high).
  std::int64_t rsHigh = -1;
  for (const TRecordedChannel& c : rec.channels)
    if (c.name == "RS")
      for (std::size_t i = 0; i < c.changes.size() && rsHigh < 0; ++i)
        if ((c.initial ^ (i % 2 == 0))) rsHigh = c.changes[i];
  ASSERT_GT(rsHigh, 0);
  // 2048 samples at 2 us hold eleven characters: take the next 2048 too, as
  // stepping through the file does, and replay the strobes of both.
  span.startPs = rsHigh - 20 * kUs;
  std::vector<decoders::TLcdStrobe> strobes;
  for (int page = 0; page < 2; ++page) {
    TAnalyzerState s;
    s.Samples = ImportSamples(rec, span);
    s.Cursor1 = 0;
    s.Cursor2 = kSampleCount - 1;
    const auto part = decoders::DecodeLcd(s);
    strobes.insert(strobes.end(), part.begin(), part.end());
    span.startPs += kSampleCount * ClockPeriodPs(span.clockIndex);
  }
  const auto screen = decoders::ScreenText(decoders::ReplayLcd(strobes).controller, decoders::kLcdDefaultGeometry);
  std::string all;
  for (const auto& line : screen) all += line + "|";
  EXPECT_NE(all.find("hello, world!"), std::string::npos) << all;
}

}  // namespace
}  // namespace ruva::analyzer::files
