// The wrapper of the decoder library: the catalogue, the range between the
// cursors, the rate of the clock, and errors that come back as values and
// leave the next decode working, with nothing printed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "analyzer/srd/RaisingDecoder.h"
#include "analyzer/srd/Signals.h"
#include "analyzer/srd/SigrokDecode.h"

namespace ruva::analyzer::srd {
namespace {

using namespace ruva::analyzer::test;

// The rate has to be given because the decoder's default is 115200, while UartCapture writes 9600.
// Braced std::int64_t makes the option value the integer kind; a string there is refused, as
// ChecksTheStacksBeforeRunningThem shows.
TStack UartStack(int baud = 9600) {
  return {{"uart", {{"baudrate", std::int64_t{baud}}}, {{"rx", 0}}}};
}

// Class 0 of uart is rx-data, and its first text is the byte in hex, so "A" comes out as "41".
// Start, stop and single-bit annotations are dropped. at(0) throws if an annotation has no text.
std::vector<std::string> DataTexts(const TDecodeResult& r) {
  std::vector<std::string> out;
  for (const TAnnotation& a : r.annotations)
    if (a.decoder == "uart" && a.annotationClass == 0) out.push_back(a.texts.at(0));
  return out;
}

// Everything written to fds 1 and 2 while `f` runs.
template <class F>
std::string Printed(F f) {
  // Flush before the swap, or text buffered earlier would land in the temporary file and count as
  // output of `f`.
  std::fflush(stdout);
  std::fflush(stderr);
  // mkstemp writes the real name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char name[] = "/tmp/ruva-srd-outXXXXXX";
  const int fd = ::mkstemp(name);
  // Copies of the real stdout and stderr, to put back after the run. Swapping the descriptors
  // themselves also catches output that bypasses C++ streams, such as prints from an embedded
  // interpreter.
  const int out = ::dup(1), err = ::dup(2);
  ::dup2(fd, 1);
  ::dup2(fd, 2);
  f();
  // What `f` left in the stdio buffers must reach the file while fds 1 and 2 still point to it.
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(out, 1);
  ::dup2(err, 2);
  ::close(out);
  ::close(err);
  std::string text;
  char buffer[4096];
  ::lseek(fd, 0, SEEK_SET);
  // The duplicated descriptors share one file offset, which the writes left at the end, hence the
  // seek to 0 first. The loop stops at end of file (0) and on a read error (-1).
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(fd);
  ::unlink(name);
  return text;
}

TEST(SigrokCatalogue, DescribesDecodersWithTheirChannelsOptionsAndRows) {
  const auto all = Catalogue().Value();
  EXPECT_GE(all.size(), 100u);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                             [](const auto& a, const auto& b) { return a.id < b.id; }));
  const auto i2c = Describe("i2c").Value();
  ASSERT_EQ(i2c.channels.size(), 2u);
  EXPECT_EQ(i2c.channels[0].id, "scl");
  EXPECT_EQ(i2c.channels[1].id, "sda");
  EXPECT_EQ(i2c.outputs, std::vector<std::string>{"i2c"});
  const auto uart = Describe("uart").Value();
  EXPECT_TRUE(uart.channels.empty());
  EXPECT_EQ(uart.optionalChannels.size(), 2u);
  EXPECT_EQ(uart.ChannelIndex("tx"), 1);
  ASSERT_NE(uart.Option("baudrate"), nullptr);
  EXPECT_EQ(uart.Option("baudrate")->def, TOptionValue(std::int64_t{115200}));
  const TOptionInfo* parity = uart.Option("parity");
  ASSERT_NE(parity, nullptr);
  EXPECT_EQ(parity->def, TOptionValue(std::string("none")));
  EXPECT_NE(
      std::find(parity->values.begin(), parity->values.end(), TOptionValue(std::string("odd"))),
      parity->values.end());
  // std::get throws if the default is not held as a double, so this checks the option's type as
  // well as its value.
  EXPECT_EQ(std::get<double>(uart.Option("stop_bits")->def), 1.0);
  EXPECT_EQ(uart.annotations.at(0).id, "rx-data");
  EXPECT_EQ(uart.rows.at(uart.RowOfClass(0)).id, "rx-data");
  const auto eeprom = Describe("eeprom24xx").Value();
  EXPECT_EQ(eeprom.inputs, std::vector<std::string>{"i2c"});
  EXPECT_EQ(Describe("no_such_decoder").Error(), "unknown decoder \"no_such_decoder\"");
  // An id shaped like a path gets the same answer as any unknown name.
  EXPECT_EQ(Describe("../uart").Error(), "unknown decoder \"../uart\"");
}

TEST(SigrokDecode, TheRangeBetweenTheCursorsKeepsTheCapturesSampleNumbers) {
  TAnalyzerState s = UartCapture("ABC");
  const TStack stack = UartStack();
  const TDecodeResult all =
      Decode({&stack, 1}, CaptureInput(CaptureOf(s), ruva::analyzer::kWholeBuffer));
  ASSERT_TRUE(all.Ok()) << all.error;
  ASSERT_EQ(DataTexts(all), (std::vector<std::string>{"41", "42", "43"}));
  // Each byte gives 11 annotations, so index 11 is the second byte's start bit and 11 + 9 = 20 its
  // data.
  const TAnnotation second = all.annotations[11 + 9];  // start bit, 8 bits, data, stop bit a byte
  ASSERT_EQ(second.texts.at(0), "42");
  // From just before the second byte's start bit to the end, cursors either way round.
  s.Cursor1 = 2047;
  // The second byte falls at sample 135: 200 us idle plus 11 bits of 104.17 us is 1345.8 us, at 10
  // us a sample. Three samples earlier the line is still high, so the decoder sees the falling
  // edge. Cursor1 is the later one here, which tests the reversed order.
  s.Cursor2 = static_cast<std::int16_t>(all.annotations[11].start - 3);
  const TDecodeResult part = Decode({&stack, 1}, CaptureInput(CaptureOf(s), CursorRange(s)));
  ASSERT_TRUE(part.Ok()) << part.error;
  ASSERT_EQ(DataTexts(part), (std::vector<std::string>{"42", "43"}));
  // Index 9 is now the data of the first byte in the range. Its position must equal the one from
  // the full decode, so sample numbers count from the start of the capture and not from the
  // cursor.
  EXPECT_EQ(part.annotations[9].start, second.start);
  EXPECT_EQ(part.annotations[9].end, second.end);
  EXPECT_EQ(part.annotations[9].instance, "uart-1");
  const auto uart = Describe("uart").Value();
  EXPECT_EQ(uart.rows.at(part.annotations[9].row).id, "rx-data");
  // Texts run from the longest form to the shortest, so the last may not be longer than the first.
  EXPECT_EQ(part.annotations[9].texts.back().size() <= part.annotations[9].texts.front().size(),
            true);
}

TEST(SigrokDecode, TheRateComesFromTheClockAndNoneFromExternalClockOrState) {
  // Clock position 1 is 2 us a sample, hence 500000. The signal was written for 10 us, which does
  // not matter as only the rate is read.
  TAnalyzerState s = UartCapture("A", 1);
  EXPECT_EQ(SampleRateOf(CaptureOf(s)), 500000u);
  ApplyClockRow(s, 13);
  // 1 / 0.016 s is 62.5 Hz; the rate is a whole number and the half is dropped.
  EXPECT_EQ(SampleRateOf(CaptureOf(s)), 62u);  // 16 ms
  for (std::uint8_t mode : {1, 2, 5}) {
    s.SourceMode = mode;
    // The cast makes a failure print the mode as a number, since a std::uint8_t would be streamed
    // as a character.
    EXPECT_EQ(SampleRateOf(CaptureOf(s)), std::nullopt) << int(mode);
  }
  s.SourceMode = 3;  // an external trigger still runs on the internal clock
  EXPECT_EQ(SampleRateOf(CaptureOf(s)), 62u);
}

TEST(SigrokDecode, ErrorsComeBackAsValuesAndTheNextDecodeWorks) {
  const TAnalyzerState s = UartCapture("OK");
  const TStack uart = UartStack();
  const TStack raising = {{ruva::test::kRaisingDecoderId, {}, {{"d", 0}}}};
  TAnalyzerState external = s;
  external.SourceMode = 1;
  TDecodeResult failed, noRate, good;
  // The order matters: the raising decoder runs first, then the one without a rate, then a good
  // one, so a fault left behind by either would show in `good`. All three run inside one Printed
  // call.
  const std::string printed = Printed([&] {
    failed = Decode({&raising, 1}, CaptureInput(CaptureOf(s), ruva::analyzer::kWholeBuffer));
    noRate = Decode({&uart, 1}, CaptureInput(CaptureOf(external), ruva::analyzer::kWholeBuffer));
    good = Decode({&uart, 1}, CaptureInput(CaptureOf(s), ruva::analyzer::kWholeBuffer));
  });
  // The raising decoder writes to both stdout and stderr, so an empty string means its output was
  // held back, not that there was none.
  EXPECT_EQ(printed, "");
  EXPECT_EQ(failed.error,
            "ValueError: Protocol decoder instance ruva_raises-1: : broken on purpose");
  // What was annotated before the exception is kept beside the error.
  ASSERT_EQ(failed.annotations.size(), 1u);
  EXPECT_EQ(failed.annotations[0].texts, (std::vector<std::string>{"First edge", "E"}));
  EXPECT_NE(noRate.error.find("Cannot decode without samplerate."), std::string::npos);
  EXPECT_TRUE(noRate.annotations.empty());
  ASSERT_TRUE(good.Ok()) << good.error;
  EXPECT_EQ(DataTexts(good), (std::vector<std::string>{"4F", "4B"}));
}

TEST(SigrokDecode, ADecoderThatEndsEarlyIsNoFault) {
  const TAnalyzerState s = UartCapture("OK");
  const TStack returning = {{ruva::test::kReturningDecoderId, {}, {{"d", 0}}}};
  const TDecodeResult r =
      Decode({&returning, 1}, CaptureInput(CaptureOf(s), ruva::analyzer::kWholeBuffer));
  EXPECT_TRUE(r.Ok()) << r.error;
  ASSERT_EQ(r.annotations.size(), 1u);
  // The 200 us of idle line at 10 us a sample put the first falling edge at sample 20.
  EXPECT_EQ(r.annotations[0].start, 20u);
}

TEST(SigrokDecode, AStackedDecoderGetsItsDefaults) {
  // eeprom24xx's default chip and address width; without them it decodes nothing.
  const TAnalyzerState s = CaptureOf(EepromSamples(), 3);
  // Order within a stack is the data path: i2c reads the samples and eeprom24xx reads what i2c
  // puts out, so only the first names channels.
  const std::vector<TStack> stacks = {
      {{"i2c", {}, {{"scl", 0}, {"sda", 1}}}, {"eeprom24xx", {}, {}}}};
  const TDecodeResult r = Decode(stacks, CaptureInput(CaptureOf(s), ruva::analyzer::kWholeBuffer));
  ASSERT_TRUE(r.Ok()) << r.error;
  std::vector<std::string> eeprom;
  for (const TAnnotation& a : r.annotations)
    if (a.instance == "eeprom24xx-1") eeprom.push_back(a.texts.at(0));
  EXPECT_NE(std::find(eeprom.begin(), eeprom.end(), "Page write (addr=10, 2 bytes): 42 43"),
            eeprom.end());
}

TEST(SigrokDecode, ChecksTheStacksBeforeRunningThem) {
  const TAnalyzerState s = UartCapture("A");
  struct TCase {
    TStack stack;
    const char* error;
  };
  // Each case breaks one rule and expects the exact message. Channel 8 is one past the last line
  // of a one-byte sample, and "sda" is a real channel name, but of i2c.
  const TCase cases[] = {
      {{{"uart", {{"baudrate", std::string("9600")}}, {}}},
       "option \"baudrate\" of decoder \"uart\" takes an integer"},
      {{{"uart", {{"speed", std::int64_t{1}}}, {}}}, "decoder \"uart\" has no option \"speed\""},
      {{{"uart", {}, {{"rx", 8}}}}, "channel \"rx\" of decoder \"uart\" must be CH0..CH7"},
      {{{"uart", {}, {{"sda", 1}}}}, "decoder \"uart\" has no channel \"sda\""},
      {{{"eeprom24xx", {}, {}}},
       "decoder \"eeprom24xx\" does not read samples; stack it on one that gives i2c"},
      {{{"uart", {}, {}}, {"midi", {}, {{"rx", 1}}}},
       "decoder \"midi\" is stacked and reads no channels"},
      {{}, "an empty decoder stack"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Decode({&c.stack, 1}, CaptureInput(CaptureOf(s), ruva::analyzer::kWholeBuffer)).error,
              c.error);
}

TEST(SigrokDecode, DecodesFromSeveralThreadsOneAtATime) {
  const TAnalyzerState s = UartCapture("xyz");
  const TStack uart = UartStack();
  // Sized before the threads start and not resized after, so the reference each thread holds to
  // its own element stays valid. The capture and the stack are shared but only read.
  std::vector<std::vector<std::string>> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results)
    threads.emplace_back([&] {
      for (int i = 0; i < 3; ++i)
        r = DataTexts(Decode({&uart, 1}, CaptureInput(CaptureOf(s), ruva::analyzer::kWholeBuffer)));
    });
  // Results are compared only after all threads have been joined.
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, (std::vector<std::string>{"78", "79", "7A"}));
}

// A stream of `samples` in chunks of `chunk` samples, each `unit` bytes.
struct TChunks {
  std::vector<std::uint8_t> bytes;
  // Counted in bytes, so 512 with two-byte samples is 256 samples. `at` is the next byte to hand
  // out; set it to 0 to play the same bytes again.
  std::size_t chunkBytes = 0, at = 0;
  TStreamInput Input(unsigned unit, std::optional<std::uint64_t> rate) {
    TStreamInput in;
    in.unitSize = unit;
    in.sampleRate = rate;
    // The callback holds `this` and returns views into `bytes`, so the object must stay in place
    // and `bytes` unchanged while the stream is read.
    in.next = [this]() -> TResult<std::span<const std::uint8_t>> {
      // The last chunk may be short; once all is read n is 0, and the empty span is the only sign
      // of the end.
      const std::size_t n = std::min(chunkBytes, bytes.size() - at);
      const auto out = std::span<const std::uint8_t>(bytes).subspan(at, n);
      at += n;
      return out;
    };
    return in;
  }
};

TEST(SigrokDecodeStream, ChunksOfAnySizeGiveWhatOneDecodeGives) {
  const TAnalyzerState s = UartCapture("Chunks");
  const std::vector<TStack> stacks{UartStack()};
  const TDecodeResult whole =
      Decode(stacks, CaptureInput(CaptureOf(s), ruva::analyzer::kWholeBuffer));
  ASSERT_TRUE(whole.Ok()) << whole.error;
  // A bit lasts about 10.4 samples, so chunks of 1 and 7 split bits and those of 100 split bytes:
  // decoder state has to carry over from one chunk to the next.
  for (std::size_t chunk : {1u, 7u, 100u, 2048u, 5000u}) {
    TChunks c{std::vector<std::uint8_t>(s.Samples.begin(), s.Samples.end()), chunk};
    std::vector<TAnnotation> got;
    TDecodeSinks sinks;
    sinks.annotation = [&](const TAnnotation& a) { got.push_back(a); };
    const TStreamResult r = DecodeStream(stacks, c.Input(1, SampleRateOf(CaptureOf(s))), sinks);
    ASSERT_TRUE(r.Ok()) << r.error;
    // Must stop the test on a mismatch, as the loop below indexes both lists by the same `i`.
    ASSERT_EQ(got.size(), whole.annotations.size()) << chunk;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].start, whole.annotations[i].start);
      EXPECT_EQ(got[i].end, whole.annotations[i].end);
      EXPECT_EQ(got[i].texts, whole.annotations[i].texts);
    }
    EXPECT_EQ(r.instances, (TInstanceIds{{"uart-1"}}));
  }
}

TEST(SigrokDecodeStream, WideSamplesReachChannelsPastTheEighth) {
  const TAnalyzerState s = UartCapture("W");
  // The line on bit 11 of two-byte samples; bit 0 stays idle high.
  TChunks c;
  c.chunkBytes = 512;
  for (std::uint8_t v : s.Samples) {
    c.bytes.push_back(0x01);
    // Samples are low byte first, so bit 11 is bit 3 of the second byte: a high line gives 01 08,
    // a low one 01 00.
    c.bytes.push_back(static_cast<std::uint8_t>((v & 1) << 3));
  }
  std::vector<std::string> data;
  TDecodeSinks sinks;
  sinks.annotation = [&](const TAnnotation& a) {
    if (a.annotationClass == 0) data.push_back(a.texts.at(0));
  };
  const TStack stack = {{"uart", {{"baudrate", std::int64_t{9600}}}, {{"rx", 11}}}};
  const TStreamResult r = DecodeStream(std::vector<TStack>{stack}, c.Input(2, 100000), sinks);
  ASSERT_TRUE(r.Ok()) << r.error;
  EXPECT_EQ(data, std::vector<std::string>{"57"});
  // Past the sample's width is refused before anything runs.
  c.at = 0;
  // Two-byte samples have channels 0 to 15, so 16 is the first one out of range.
  const TStack wide = {{"uart", {}, {{"rx", 16}}}};
  EXPECT_NE(DecodeStream(std::vector<TStack>{wide}, c.Input(2, 100000), sinks).error, "");
}

TEST(SigrokDecodeStream, InitialPinsGiveTheLevelBeforeTheFirstSample) {
  // The start bit begins at sample 0: only a line known to have been high
  // before it shows the falling edge.
  TLineWriter w(0, 10);
  // No Hold comes before this, so sample 0 is already low.
  w.UartByte('A', 9600);
  w.Hold(true, 500);
  const TAnalyzerState s = CaptureOf(w.Samples(), 3);
  auto decode = [&](std::vector<std::pair<std::string, int>> pins) {
    TStack stack = UartStack();
    stack[0].initialPins = std::move(pins);
    TChunks c{std::vector<std::uint8_t>(s.Samples.begin(), s.Samples.end()), 2048};
    std::vector<std::string> data;
    TDecodeSinks sinks;
    sinks.annotation = [&](const TAnnotation& a) {
      if (a.annotationClass == 0) data.push_back(a.texts.at(0));
    };
    const TStreamResult r = DecodeStream(std::vector<TStack>{stack}, c.Input(1, 100000), sinks);
    EXPECT_TRUE(r.Ok()) << r.error;
    return data;
  };
  EXPECT_EQ(decode({{"rx", 1}}), std::vector<std::string>{"41"});
  // Without the level the first falling edge seen is after data bit 0 of 0x41. A frame started
  // there reads 0,0,0,0,1,0,1,1 from the lowest bit, which is D0.
  EXPECT_NE(decode({}), std::vector<std::string>{"41"});
  TStack bad = UartStack();
  bad[0].initialPins = {{"rx", 3}};
  // One sample is enough, as the level 3 has to be refused.
  TChunks c{{0xFF}, 1};
  EXPECT_NE(DecodeStream(std::vector<TStack>{bad}, c.Input(1, 100000), {}).error, "");
  // 2 is the library's own "as the first sample", as no level given.
  EXPECT_EQ(decode({{"rx", 2}}), decode({}));
}

TEST(SigrokDecodeStream, BinaryOutputComesOnlyWhenAskedFor) {
  const TAnalyzerState s = UartCapture("Hi!");
  TChunks c{std::vector<std::uint8_t>(s.Samples.begin(), s.Samples.end()), 300};
  std::string rx;
  std::size_t annotations = 0;
  TDecodeSinks sinks;
  sinks.annotation = [&](const TAnnotation&) { ++annotations; };
  // Setting this sink is what asks for binary output; the other stream tests leave it empty.
  sinks.binary = [&](const TBinaryChunk& b) {
    EXPECT_EQ(b.decoder, "uart");
    EXPECT_EQ(b.instance, "uart-1");
    EXPECT_LE(b.start, b.end);
    // Class 0 carries the received bytes themselves, not hex text, so they join up to the string
    // sent. Other classes are left out to keep each byte from being counted twice.
    if (b.binaryClass == 0) rx.append(b.bytes.begin(), b.bytes.end());
  };
  const TStreamResult r = DecodeStream(std::vector<TStack>{UartStack()}, c.Input(1, 100000), sinks);
  ASSERT_TRUE(r.Ok()) << r.error;
  EXPECT_EQ(rx, "Hi!");
  EXPECT_GT(annotations, 0u);
}

}  // namespace
}  // namespace ruva::analyzer::srd
