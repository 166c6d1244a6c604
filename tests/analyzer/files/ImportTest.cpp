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

TRecording Read(std::span<const std::uint8_t> bytes, const TRecordingOptions& options = {}) {
  auto r = ReadRecording(bytes, options);
  if (!r) ADD_FAILURE() << r.Error();
  return r ? r.Value() : TRecording{};
}

std::string ReadError(const std::string& bytes) {
  auto r = ReadRecording(Bytes(bytes));
  return r ? "(read)" : r.Error();
}

TSamples Samples(const TRecording& rec, const TImportSpan& span) {
  auto s = ImportSamples(rec, span);
  if (!s) ADD_FAILURE() << s.Error();
  return s ? s.Value() : TSamples{};
}

// The times at which a channel of a recording changes, from its stream: what
// the readers give, sample by sample.
std::vector<std::int64_t> ChangesOf(std::span<const std::uint8_t> bytes, std::size_t channel) {
  auto opened = OpenRecordingBytes(bytes);
  if (!opened) {
    ADD_FAILURE() << opened.Error();
    return {};
  }
  IRecordingStream& stream = *opened.Value();
  const TRecordingHeader& h = stream.Header();
  std::size_t bit = 0;
  for (std::size_t named = 0; bit < h.channelNames.size(); ++bit)
    if (!h.channelNames[bit].empty() && named++ == channel) break;
  std::vector<std::int64_t> changes;
  std::uint64_t index = 0;
  int previous = -1;
  while (true) {
    auto chunk = stream.Next();
    if (!chunk || chunk.Value().empty()) break;
    for (std::size_t at = 0; at < chunk.Value().size(); at += h.unitSize, ++index) {
      const int level = (chunk.Value()[at + bit / 8] >> (bit % 8)) & 1;
      if (previous >= 0 && level != previous)
        changes.push_back(static_cast<std::int64_t>(static_cast<__int128>(index) *
                                                    1'000'000'000'000'000 / *h.rateMilliHz));
      previous = level;
    }
  }
  return changes;
}

std::vector<std::uint8_t> FileBytes(const std::string& relative) {
  std::ifstream in(std::string(RUVA_TEST_DATA) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An I2C-like scene: CH0 and CH1 toggling at different rates, CH7 one long pulse.
TSamples Scene() {
  TSamples s{};
  for (int i = 0; i < kSampleCount; ++i)
    s[i] = static_cast<std::uint8_t>(((i / 3) % 2) | (((i / 7) % 2) << 1) |
                                     ((i >= 500 && i < 1500) << 7));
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
  out << "Time [s],Channel 0,Channel 1,Channel 2,Channel 3,Channel 4,Channel 5,Channel 6,Channel "
         "7\n";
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

  const auto sr = SigrokSessionBytes(CaptureOf(state), DefaultChannelNames()).Value();
  const std::string vcd = VcdText(CaptureOf(state));
  const std::string csv = SaleaeCsv(samples, period, -37 * period);
  const std::string ours = CsvText(CaptureOf(state));
  for (const auto& [format, bytes] :
       {std::pair{"sr", std::vector<std::uint8_t>(sr)},
        std::pair{"vcd", std::vector<std::uint8_t>(vcd.begin(), vcd.end())},
        std::pair{"csv", std::vector<std::uint8_t>(csv.begin(), csv.end())},
        std::pair{"ruva-csv", std::vector<std::uint8_t>(ours.begin(), ours.end())}}) {
    SCOPED_TRACE(format);
    const TRecording rec = Read(bytes);
    ASSERT_EQ(rec.channels.size(), 8u);
    EXPECT_EQ(rec.channels[0].name.substr(rec.channels[0].name.size() - 1), "0");
    EXPECT_EQ(Samples(rec, FirstEight(clock)), samples);
    // At the capture's own period the shortest pulse, three samples, still resolves.
    EXPECT_TRUE(PeriodResolves(rec, clock));
    EXPECT_NEAR(ImportCoverage(rec, FirstEight(clock)), 1.0, 1e-3);
    const TImportSpan defaults = DefaultImportSpan(rec);
    if (std::string_view(format) == "csv") {
      // A jittered export has no step of its own: at least four samples in
      // the shortest pulse (2.5 periods at the least), or the shortest period.
      const std::int64_t chosen = ClockPeriodPs(defaults.clockIndex);
      EXPECT_TRUE(chosen * 4 <= 5 * period / 2 || defaults.clockIndex == 1) << chosen;
      EXPECT_LE(chosen, period);
    } else {
      // Ours: the file's own step, and the whole file at the defaults.
      EXPECT_EQ(defaults.clockIndex, clock);
      EXPECT_EQ(defaults.startPs, 0);
      EXPECT_EQ(defaults.channels, (TChannelMap{0, 1, 2, 3, 4, 5, 6, 7}));
      EXPECT_EQ(Samples(rec, defaults), samples);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, ImportRoundTrip,
                         ::testing::Values(TRoundTrip{"TwoMicroseconds", 1},
                                           TRoundTrip{"TenMicroseconds", 3},
                                           TRoundTrip{"OneMillisecond", 9},
                                           TRoundTrip{"SixteenMilliseconds", 13}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImportSamples, StartAndPeriodPickTheirSlice) {
  // One channel high from 100 us to 300 us.
  const std::string vcd =
      "$timescale 1 us $end\n$var wire 1 ! pin $end\n$enddefinitions "
      "$end\n#0\n0!\n#100\n1!\n#300\n0!\n#5000\n";
  const TRecording rec = Read(Bytes(vcd));
  EXPECT_EQ(rec.lengthPs, 5000 * kUs);
  TImportSpan span = FirstEight(3 /* 10 us */, 50 * kUs);
  const TSamples s = Samples(rec, span);
  // Sample k covers 50 + 10k .. 60 + 10k us, read in its middle.
  EXPECT_EQ(s[4], 0);
  EXPECT_EQ(s[5], 1);
  EXPECT_EQ(s[24], 1);
  EXPECT_EQ(s[25], 0);
  span.channels = {-1, -1, -1, 0, -1, -1, -1, -1};
  EXPECT_EQ(Samples(rec, span)[10], 1 << 3);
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
  auto changes = [&](std::size_t c) { return ChangesOf(Bytes(vcd), c); };
  EXPECT_EQ(rec.channels[0].name, "bus[0]");
  EXPECT_EQ(rec.channels[3].name, "bus[3]");
  EXPECT_EQ(rec.channels[4].name, "clk");
  EXPECT_EQ(rec.stepPs, 100'000);
  EXPECT_EQ(rec.gridPs, 10 * 100'000);  // every change is on a whole 1 us
  EXPECT_EQ(rec.lengthPs, 3 * kUs);
  EXPECT_EQ(changes(0), std::vector<std::int64_t>{kUs});             // 1 at #10, 1 at #20
  EXPECT_EQ(changes(2), (std::vector<std::int64_t>{kUs, 2 * kUs}));  // 1, then x = low
  EXPECT_EQ(changes(3), std::vector<std::int64_t>{});                // x pads: low
  EXPECT_EQ(changes(4), (std::vector<std::int64_t>{kUs, 2 * kUs}));
}

TEST(ImportSigrok, WideUnitsSeveralChunksAndOnlyTheNamedProbes) {
  // 16 probes of which probe 1 and probe 10 are named, unit size 2, two chunks.
  // Our own writer gives a valid zip; patch the metadata and the logic in.
  TSamples dummy{};
  auto sr = SigrokSessionBytes(dummy, 10, DefaultChannelNames()).Value();
  // Read it to check our writer first.
  const TRecording ours = Read(sr);
  EXPECT_EQ(ours.stepPs, 10 * kUs);
  EXPECT_EQ(ours.lengthPs, kSampleCount * 10 * kUs);
  const auto real = FileBytes("recordings/uart/counter/uart_count_19200_8n1.sr");
  ASSERT_FALSE(real.empty());
  const TRecording rec = Read(real);
  ASSERT_EQ(rec.channels.size(), 3u);  // tx, rx, ch of 16 probes
  EXPECT_EQ(rec.channels[0].name, "tx");
  EXPECT_EQ(rec.stepPs, 2 * kUs);  // 500 kHz
  EXPECT_GT(ChangesOf(real, 0).size(), 50u);
}

TEST(ImportChannels, ByNameInOrderOrTheFirstEight) {
  TRecording rec;
  for (const char* n : {"A0", "A1", "SDA", "SCL", "x", "y", "z", "w", "v"})
    rec.channels.push_back({n});
  EXPECT_EQ(MapImportChannels(rec, {}).Value(), (TChannelMap{0, 1, 2, 3, 4, 5, 6, 7}));
  const std::vector<std::string> named{"scl", "SDA", "-", "v"};
  EXPECT_EQ(MapImportChannels(rec, named).Value(), (TChannelMap{3, 2, -1, 8, -1, -1, -1, -1}));
  const std::vector<std::string> nine(9, "x");
  EXPECT_NE(MapImportChannels(rec, nine).Error().find("more than eight"), std::string::npos);
  const std::vector<std::string> unknown{"MOSI"};
  EXPECT_NE(MapImportChannels(rec, unknown).Error().find("MOSI"), std::string::npos);
}

TEST(ImportPeriod, FourSamplesInTheShortestPulseOrTheFilesOwnStep) {
  auto withPulse = [](std::int64_t width, std::int64_t length, std::int64_t step = 0) {
    TRecording rec;
    rec.lengthPs = length;
    rec.gridPs = step;
    TRecordedChannel p{"p"};
    p.firstChangePs = 1000 * kUs;
    p.lastChangePs = 1000 * kUs + width;
    p.shortestPulsePs = width;
    rec.channels.push_back(p);
    return rec;
  };
  // (b) the longest period with four samples in the pulse.
  EXPECT_EQ(DefaultImportClock(withPulse(10 * kUs, 1)).clockIndex, 1);  // 2 us: 5 samples
  EXPECT_EQ(DefaultImportClock(withPulse(20 * kUs, 1)).clockIndex, 2);  // 5 us: 4
  EXPECT_EQ(DefaultImportClock(withPulse(79 * kUs, 1)).clockIndex,
            3);  // 10 us: 7; 20 us would give 3
  EXPECT_EQ(DefaultImportClock(withPulse(20'000 * kUs, 1)).clockIndex, 11);  // 4 ms
  EXPECT_EQ(DefaultImportClock(withPulse(80'000 * kUs, 1)).clockIndex, 13);  // 16 ms
  const TPeriodChoice tooShort = DefaultImportClock(withPulse(kUs, 1));
  EXPECT_EQ(tooShort.clockIndex, 1);
  EXPECT_FALSE(tooShort.resolves);
  EXPECT_FALSE(PeriodResolves(withPulse(kUs, 1), 1));
  // (a) the file's own step when the file fits in 2048 samples at it, even
  // with pulses of one sample; otherwise (b), but never finer than the step.
  EXPECT_EQ(DefaultImportClock(withPulse(10 * kUs, 2048 * 10 * kUs, 10 * kUs)).clockIndex, 3);
  EXPECT_EQ(DefaultImportClock(withPulse(100 * kUs, 2049 * 10 * kUs, 10 * kUs)).clockIndex,
            4);  // 20 us
  const TPeriodChoice coarse =
      DefaultImportClock(withPulse(2000 * kUs, 1'000'000 * kUs, 1000 * kUs));
  EXPECT_EQ(coarse.clockIndex, 9);  // 1 ms: 2 samples, as fine as the file goes
  EXPECT_TRUE(coarse.resolves);
  // No pulse at all: the shortest period that covers the file.
  TRecording flat;
  flat.channels.push_back({"p", true});
  flat.lengthPs = 3000 * 50 * kUs;  // more than 2048 x 50 us, less than 2048 x 100 us
  EXPECT_EQ(DefaultImportClock(flat).clockIndex, 6);
}

TEST(ImportDefaults, ChannelsByTheirAnalyzerNamesAndTheStartBeforeTheFirstChange) {
  auto named = [](std::initializer_list<const char*> names) {
    TRecording rec;
    for (const char* n : names) rec.channels.push_back({n});
    return rec;
  };
  const TRecording i2c = named({"D0", "sda", "Scl", "x"});
  EXPECT_EQ(DefaultImportChannels(i2c), (TChannelMap{2, 1, 0, 3, -1, -1, -1, -1}));
  EXPECT_EQ(ChannelMapText(i2c, DefaultImportChannels(i2c)), "CH0=Scl CH1=sda CH2=D0 CH3=x");
  // The display: E, RS, R/W, D4..D7 by name; CH2 stays low without a RW.
  const TRecording lcd = named({"RS", "E", "DB4", "d5", "D6", "D7", "other"});
  EXPECT_EQ(DefaultImportChannels(lcd), (TChannelMap{1, 0, -1, 6, 2, 3, 4, 5}));
  EXPECT_EQ(ChannelMapText(lcd, DefaultImportChannels(lcd)),
            "CH0=E CH1=RS CH3=other CH4=DB4 CH5=d5 CH6=D6 CH7=D7");
  const TRecording rw = named({"E", "RS", "R/W", "D7"});
  EXPECT_EQ(DefaultImportChannels(rw), (TChannelMap{0, 1, 2, -1, -1, -1, -1, 3}));
  // Names of no analyzer, or only half of a bus: the file's order.
  EXPECT_EQ(DefaultImportChannels(named({"SDA", "TX", "RX"})),
            (TChannelMap{0, 1, 2, -1, -1, -1, -1, -1}));
  EXPECT_EQ(DefaultImportChannels(named({"E", "x"})), (TChannelMap{0, 1, -1, -1, -1, -1, -1, -1}));

  // The start: the first change of the channels taken, less 256 periods.
  TRecording rec = named({"a", "b"});
  rec.lengthPs = 100'000 * kUs;
  rec.channels[0].firstChangePs = 90'000 * kUs;
  rec.channels[1].firstChangePs = 3'000 * kUs;
  TImportSpan span{0, 3 /* 10 us */, {0, 1, -1, -1, -1, -1, -1, -1}};
  EXPECT_EQ(DefaultImportStart(rec, span), (3'000 - 2'560) * kUs);
  span.channels = {0, -1, -1, -1, -1, -1, -1, -1};
  EXPECT_EQ(DefaultImportStart(rec, span), (90'000 - 2'560) * kUs);
  span.clockIndex = 13;  // 256 x 16 ms is more than 90 ms: never before 0
  EXPECT_EQ(DefaultImportStart(rec, span), 0);
  span.channels = {-1, -1, -1, -1, -1, -1, -1, -1};
  EXPECT_EQ(DefaultImportStart(rec, span), 0);
  EXPECT_EQ(ImportedChannelNames(rec, {1, -1, 0, -1, -1, -1, -1, -1}),
            (TImportedNames{"b", "", "a", "", "", "", "", ""}));
}

struct TBadFile {
  const char* name;
  std::string bytes;
  const char* message;
};

class ImportErrors : public ::testing::TestWithParam<TBadFile> {};

TEST_P(ImportErrors, SayWhatIsWrong) {
  EXPECT_NE(ReadError(GetParam().bytes).find(GetParam().message), std::string::npos)
      << ReadError(GetParam().bytes);
}

std::string ZipWith(const std::string& metadata, bool logic) {
  // Build on our writer, then swap the members by writing a new zip would need
  // libzip here too; instead take a session and corrupt what we test.
  TSamples dummy{};
  auto sr = SigrokSessionBytes(dummy, 10, DefaultChannelNames()).Value();
  std::string s(sr.begin(), sr.end());
  // The member names are stored uncompressed in the zip's headers: renaming
  // them keeps the zip valid and hides the member.
  auto rename = [&s](const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
      s.replace(at, from.size(), to);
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
        TBadFile{"VcdWithoutWires",
                 "$timescale 1 us $end\n$var real 64 ! v $end\n$enddefinitions $end\n#0\n",
                 "no 1-bit signal"},
        TBadFile{"VcdBackwards", "$var wire 1 ! a $end\n$enddefinitions $end\n#10\n1!\n#5\n0!\n",
                 "backwards"},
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
    if (c.name == name) return c.firstChangePs;
  return -1;
}

TEST(ImportRealRecordings, I2cTransactionsOfABoard) {
  const TRecording rec =
      Read(FileBytes("recordings/i2c/microchip_mcp23017/mcp23017_counter_a_write.sr"));
  const std::vector<std::string> names{"SCL", "SDA"};
  TImportSpan span;
  span.channels = MapImportChannels(rec, names).Value();
  span.clockIndex = 1;  // 2 us: the bus runs at about 100 kHz
  span.startPs = FirstChange(rec, "SDA") - 20 * kUs;
  TAnalyzerState s;
  s.Samples = Samples(rec, span);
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
  const auto bytes = FileBytes("recordings/display/hd44780/hd44780-blink.sr");
  const TRecording rec = Read(bytes);
  // The native analyzer's wiring: E, RS, WR (none: write), CH3 unused, D4..D7.
  const std::vector<std::string> names{"E", "RS", "-", "-", "D4", "D5", "D6", "D7"};
  TImportSpan span;
  span.channels = MapImportChannels(rec, names).Value();
  span.clockIndex = 1;
  // The text follows the set-up: start at the first data strobe (RS high).
  std::int64_t rsHigh = -1;
  for (std::size_t n = 0; n < rec.channels.size(); ++n)
    if (const TRecordedChannel& c = rec.channels[n]; c.name == "RS") {
      const auto changes = ChangesOf(bytes, n);
      for (std::size_t i = 0; i < changes.size() && rsHigh < 0; ++i)
        if ((c.initial ^ (i % 2 == 0))) rsHigh = changes[i];
    }
  ASSERT_GT(rsHigh, 0);
  // 2048 samples at 2 us hold eleven characters: take the next 2048 too, as
  // stepping through the file does, and replay the strobes of both.
  span.startPs = rsHigh - 20 * kUs;
  std::vector<decoders::TLcdStrobe> strobes;
  for (int page = 0; page < 2; ++page) {
    TAnalyzerState s;
    s.Samples = Samples(rec, span);
    s.Cursor1 = 0;
    s.Cursor2 = kSampleCount - 1;
    const auto part = decoders::DecodeLcd(s);
    strobes.insert(strobes.end(), part.begin(), part.end());
    span.startPs += kSampleCount * ClockPeriodPs(span.clockIndex);
  }
  const auto screen =
      decoders::ScreenText(decoders::ReplayLcd(strobes).controller, decoders::kLcdDefaultGeometry);
  std::string all;
  for (const auto& line : screen) all += line + "|";
  EXPECT_NE(all.find("hello, world!"), std::string::npos) << all;
}

}  // namespace
}  // namespace ruva::analyzer::files
