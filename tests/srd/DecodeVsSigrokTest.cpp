// ruva-cli decode beside sigrok-cli on the same 2048 samples: the printed
// output byte for byte, and the wrapper's annotations with their sample
// numbers; then the faults that must end ruva-cli decode with a message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "analyzer/srd/SigrokDecode.h"
#include "cli/CliFixture.h"
#include "cli/Spawn.h"
#include "srd/RaisingDecoder.h"
#include "srd/Signals.h"

namespace ruva::analyzer::srd {
namespace {

using namespace ruva::analyzer::test;
using ruva::test::TChild;

// Tries the PATH directories in order and returns the first entry the caller may execute, or
// /usr/bin alone when PATH is unset. An empty result means not found, which the fixture's SetUp
// turns into a skip.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// One line carrying the text as UART bytes, sampled every periodUs microseconds. The line idles
// high first so that the first start bit is a real falling edge: at 10 µs the 200 µs idle fills 20
// samples, and a start bit at 9600 baud takes about 10.4 more.
std::vector<std::uint8_t> Uart(const std::string& text, int baud, double periodUs, int bit = 0) {
  TLineWriter w(bit, periodUs);
  w.Hold(true, 200);
  // The cast keeps bytes from 0x80 up, such as the 0x90 of the MIDI row, positive where char is
  // signed.
  for (char c : text) w.UartByte(static_cast<std::uint8_t>(c), baud);
  return w.Samples();
}

// A 1-Wire reset followed by five bytes. The first byte after the reset, 0x33, is what the network
// decoder names as 'Read ROM', the line its row looks for.
std::vector<std::uint8_t> OneWire() {
  TLineWriter w(0, 2);
  w.Hold(true, 40);
  w.OneWireReset();
  for (std::uint8_t b : {0x33, 0x28, 0x01, 0x02, 0x03}) w.OneWireByte(b);
  return w.Samples();
}

// One NEC infrared frame with address 0x04 and command byte 0x08, sampled coarsely at 50 µs, so
// its row must use a clock position with that period.
std::vector<std::uint8_t> Nec() {
  TLineWriter w(0, 50);
  w.Hold(true, 1000);
  w.NecFrame(0x04, 0x08);
  return w.Samples();
}

// One comparison. The samples carry no rate of their own, so clock has to match the period they
// were written with: in this table 2 µs goes with position 1, 10 µs with 3 and 50 µs with 5.
struct TRow {
  const char* name;
  std::vector<std::uint8_t> samples;
  std::uint8_t clock;                 // list position, 0 = external
  // Handed unchanged to both programs, and also parsed by StacksOf, which relies on strict flag
  // and value pairs.
  std::vector<std::string> decoders;  // -P and -A arguments
  // Guards against both programs agreeing on empty or useless output. It is matched with a newline
  // after it, so it must reach to the end of the printed line.
  const char* expected;               // a line the output holds
};

// Builds the table while the tests are registered, so the samples exist even when the tests are
// then skipped.
std::vector<TRow> Rows() {
  // Each pair is one SPI transfer, MOSI byte first: the row that prints only mosi-data looks for
  // 80, the first half of the third pair.
  const std::vector<std::pair<int, int>> words = {{0x3C, 0xA5}, {0x01, 0xFE}, {0x80, 0x7F}};
  return {
      {"uart_9600_at_10us",
       Uart("Hi RuVA", 9600, 10),
       3,
       {"-P", "uart:rx=0:baudrate=9600"},
       "uart-1: 52"},
      {"uart_115200_at_2us",
       Uart("0123456789abcdef", 115200, 2),
       1,
       {"-P", "uart:rx=CH0:baudrate=115200", "-A", "uart=rx-data"},
       "uart-1: 66"},
      {"uart_on_ch5_ascii",
       Uart("OK", 9600, 10, 5),
       3,
       {"-P", "uart:rx=5:baudrate=9600:format=ascii"},
       "uart-1: K"},
      {"spi_mode0_cs",
       SpiSamples(0, true, words),
       3,
       {"-P", "spi:clk=0:mosi=1:miso=2:cs=3"},
       "spi-1: 3C"},
      {"spi_mode0_no_cs",
       SpiSamples(0, false, words),
       3,
       {"-P", "spi:clk=0:mosi=1:miso=2"},
       "spi-1: A5"},
      {"spi_mode3_cs",
       SpiSamples(3, true, words),
       3,
       {"-P", "spi:clk=0:mosi=1:miso=2:cs=3:cpol=1:cpha=1"},
       "spi-1: FE"},
      {"spi_mode3_no_cs",
       SpiSamples(3, false, words),
       3,
       {"-P", "spi:clk=0:mosi=1:miso=2:cpol=1:cpha=1", "-A", "spi=mosi-data"},
       "spi-1: 80"},
      {"spi_without_a_rate",
       SpiSamples(0, true, words),
       0,
       {"-P", "spi:clk=0:mosi=1:miso=2:cs=3"},
       "spi-1: 7F"},
      {"onewire_link_network",
       OneWire(),
       1,
       {"-P", "onewire_link:owr=0,onewire_network"},
       "onewire_network-1: ROM command: 0x33 'Read ROM'"},
      {"ir_nec", Nec(), 5, {"-P", "ir_nec:ir=0"}, "ir_nec-1: Address: 0x04"},
      {"i2c_eeprom24xx",
       EepromSamples(),
       3,
       {"-P", "i2c:scl=0:sda=1,eeprom24xx", "-A", "eeprom24xx"},
       "eeprom24xx-1: Page write (addr=10, 2 bytes): 42 43"},
      {"i2c_rows_and_classes",
       EepromSamples(),
       3,
       {"-P", "i2c", "-A", "i2c=addr-data:start"},
       "i2c-1: Address write: 50"},
      {"uart_midi",
       Uart("\x90\x3C\x64\x80\x3C\x00", 31250, 2),
       1,
       {"-P", "uart:rx=0:baudrate=31250,midi", "-A", "midi"},
       "midi-1: Channel 1: note on (note = 60 'C4', velocity = 100)"},
  };
}

// Holds what a comparison needs: the path of sigrok-cli and a temporary directory of its own for
// each test.
class DecodeVsSigrok : public ::testing::TestWithParam<TRow> {
 protected:
  std::string sigrok = FindProgram("sigrok-cli");
  ruva::test::TTempDir dir;

  // A skip in SetUp keeps the test body from running, so the bodies can use the sigrok path
  // without checking it.
  void SetUp() override {
    if (sigrok.empty()) GTEST_SKIP() << "sigrok-cli is not installed (./dev test installs it)";
  }
  // Writes the capture file and the raw samples; the sigrok-cli input option.
  std::string WriteFixture(const TAnalyzerState& s) {
    // Both files hold the same samples. The capture file is read by ruva-cli, while the raw file
    // has no header, so sigrok-cli must be told the channel count and rate in the returned option.
    dir.Write("c.DAT", ruva::test::CaptureFileBytes(s));
    dir.Write("c.bin", std::string(s.Samples.begin(), s.Samples.end()));
    const auto rate = SampleRateOf(s);
    // With an external clock there is no rate, and the option is left out rather than sent as
    // zero; the decoder then sees a capture without a samplerate on both sides.
    return "binary:numchannels=8" + (rate ? ":samplerate=" + std::to_string(*rate) : "");
  }
};

// "start-end instance: text" as sigrok-cli --protocol-decoder-samplenum
// prints every annotation.
std::string Numbered(const TDecodeResult& r) {
  std::string text;
  // Takes only the first text of an annotation. Annotations are written in the order the wrapper
  // gives them, so the comparison checks order as well as content.
  for (const TAnnotation& a : r.annotations)
    text += std::to_string(a.start) + "-" + std::to_string(a.end) + " " + a.instance + ": " +
            a.texts.at(0) + "\n";
  return text;
}

// The stacks of the -P arguments, as the wrapper takes them.
std::vector<TStack> StacksOf(const std::vector<std::string>& decoders) {
  // Splits by hand what ruva-cli parses from its command line. For example
  // "onewire_link:owr=0,onewire_network" becomes one stack of two setups, the first with channel
  // owr on 0, the second with neither options nor channels.
  std::vector<TStack> stacks;
  // Steps over flag and value together, so a value is never taken for a flag.
  for (std::size_t i = 0; i + 1 < decoders.size(); i += 2) {
    if (decoders[i] != "-P") continue;
    TStack stack;
    std::istringstream items(decoders[i + 1]);
    for (std::string item; std::getline(items, item, ',');) {
      std::istringstream fields(item);
      std::string id, kv;
      std::getline(fields, id, ':');
      // std::get throws if Describe gave anything but a decoder's description, so a mistyped id in
      // the table fails the test here.
      auto info = std::get<TDecoderInfo>(Describe(id));
      TDecoderSetup setup{id, {}, {}};
      while (std::getline(fields, kv, ':')) {
        const auto eq = kv.find('=');
        const std::string key = kv.substr(0, eq), value = kv.substr(eq + 1);
        // Options and channels share the key=value form, and only the decoder's description tells
        // them apart: baudrate is an option of uart, rx is not. A channel number is read from the
        // last character, so "5" and "CH0" give 5 and 0; the value must not be empty.
        if (const TOptionInfo* o = info.Option(key))
          setup.options.emplace_back(key,
                                     std::get<TOptionValue>(ParseOptionValue(info, *o, value)));
        else
          setup.channels.emplace_back(key, value.back() - '0');
      }
      // Order matters: the decoder named first is the bottom of the stack and feeds the next one.
      stack.push_back(setup);
    }
    stacks.push_back(stack);
  }
  return stacks;
}

// Compares twice: the printed output of the two programs under the row's own arguments, then the
// wrapper called directly, without ruva-cli, against sigrok-cli's numbered annotations.
TEST_P(DecodeVsSigrok, PrintsWhatSigrokCliPrints) {
  const TRow& row = GetParam();
  const TAnalyzerState s = CaptureOf(row.samples, row.clock);
  const std::string input = WriteFixture(s);

  std::vector<std::string> ours = {"decode", dir.File("c.DAT")};
  ours.insert(ours.end(), row.decoders.begin(), row.decoders.end());
  TChild ruva(RUVA_CLI_PATH, ours);
  ASSERT_EQ(ruva.Wait(30000), 0) << ruva.Err();
  // Warnings would not change the exit status, so stderr is checked separately.
  EXPECT_EQ(ruva.Err(), "");

  std::vector<std::string> theirs = {"-I", input, "-i", dir.File("c.bin")};
  theirs.insert(theirs.end(), row.decoders.begin(), row.decoders.end());
  TChild sigrokDefault(sigrok, theirs);
  ASSERT_EQ(sigrokDefault.Wait(30000), 0) << sigrokDefault.Err();
  EXPECT_EQ(ruva.Out(), sigrokDefault.Out());
  EXPECT_NE(ruva.Out().find(std::string(row.expected) + "\n"), std::string::npos) << ruva.Out();

  std::vector<std::string> numbered = {"-I", input, "-i", dir.File("c.bin"),
                                       "--protocol-decoder-samplenum"};
  // Leaves out the -A filters, because Decode is given only the stacks and returns annotations of
  // every class; a filtered sigrok-cli run would print fewer lines.
  for (std::size_t i = 0; i + 1 < row.decoders.size(); i += 2)
    if (row.decoders[i] == "-P") numbered.insert(numbered.end(), {"-P", row.decoders[i + 1]});
  TChild sigrokNumbered(sigrok, numbered);
  ASSERT_EQ(sigrokNumbered.Wait(30000), 0);
  // Runs in this test program on the capture state itself, not on the file written for ruva-cli.
  const TDecodeResult r = Decode(StacksOf(row.decoders), CaptureInput(s, false));
  ASSERT_TRUE(r.Ok()) << r.error;
  EXPECT_EQ(Numbered(r), sigrokNumbered.Out());
}

// The row's name becomes part of the test name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Decoders, DecodeVsSigrok, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses the fixture for its directory and the skip, but as a plain TEST_F it has no row and must
// not call GetParam. Clock position 0 alone is no error, as the row spi_without_a_rate shows; it
// is the uart decoder that needs a rate.
TEST_F(DecodeVsSigrok, ADecoderNeedingARateRefusesUnderAnExternalClock) {
  const TAnalyzerState s = CaptureOf(Uart("Hi", 9600, 10), 0, 1);
  const std::string input = WriteFixture(s);
  TChild ruva(RUVA_CLI_PATH, {"decode", dir.File("c.DAT"), "-P", "uart:rx=0:baudrate=9600"});
  EXPECT_EQ(ruva.Wait(30000), 5);
  EXPECT_EQ(ruva.Out(), "");
  EXPECT_EQ(ruva.Err(),
            "ruva-cli: " + dir.File("c.DAT") +
                ": SamplerateError: Protocol decoder instance uart-1: : Cannot decode without "
                "samplerate.\n");
  TChild theirs(sigrok, {"-I", input, "-i", dir.File("c.bin"), "-P", "uart:rx=0:baudrate=9600"});
  // The exit status of sigrok-cli is not compared here, only its message.
  theirs.Wait(30000);
  EXPECT_NE(theirs.Err().find("Cannot decode without samplerate."), std::string::npos);
}

// Each fault: the exit status and the whole of stderr, and nothing on stdout.
struct TFault {
  const char* name;
  std::vector<std::string> decoders;
  // In this table 2 goes with faults found in the arguments themselves, whose messages name no
  // file, and 5 with faults met while handling a file, whose messages start with its path.
  int status;
  const char* message;  // after "ruva-cli: ", "FILE" stands for the file's path
  // Empty unless a row sets it. The raising and the looping decoder each give one annotation
  // before the fault, and that line must still reach stdout.
  const char* out = "";  // stdout: what the decoder gave before its fault
};

// Needs no sigrok-cli, so unlike the comparisons these tests are not skipped without it.
class DecodeFaults : public ::testing::TestWithParam<TFault> {};

TEST_P(DecodeFaults, EndWithAMessage) {
  const TFault& f = GetParam();
  ruva::test::TTempDir dir;
  // The same valid capture serves all rows, so the fault comes from the arguments or the decoder,
  // not from the file.
  dir.Write("c.DAT", ruva::test::CaptureFileBytes(CaptureOf(Uart("Hi", 9600, 10), 3)));
  std::vector<std::string> args = {"decode", dir.File("c.DAT")};
  args.insert(args.end(), f.decoders.begin(), f.decoders.end());
  TChild ruva(RUVA_CLI_PATH, args);  // the search path of this test program reaches it
  EXPECT_EQ(ruva.Wait(30000), f.status);
  std::string message = f.message;
  // The temporary path is known only at run time. Just the first "FILE" is replaced, and messages
  // without one stay as they are.
  if (const auto at = message.find("FILE"); at != std::string::npos)
    message.replace(at, 4, dir.File("c.DAT"));
  EXPECT_EQ(ruva.Err(), "ruva-cli: " + message + "\n");
  EXPECT_EQ(ruva.Out(), f.out);
}

// A decoder that aborts its process ends the worker, not ruva-cli: the next
// file decodes. What it gave in its last moments may be lost, so stdout is
// looked at only for the sound file.
TEST(DecodeFaultsOfTheWorker, AnAbortingDecoderEndsOnlyItsFile) {
  ruva::test::TTempDir dir;
  dir.Write("c.DAT", ruva::test::CaptureFileBytes(CaptureOf(Uart("Hi", 9600, 10), 3)));
  // The same path is given twice, so the second decode starts after the first has already lost its
  // worker.
  TChild ruva(RUVA_CLI_PATH, {"decode", dir.File("c.DAT"), dir.File("c.DAT"), "-P",
                              "ruva_aborts:d=0"});
  EXPECT_EQ(ruva.Wait(30000), 5);
  const std::string message = "ruva-cli: " + dir.File("c.DAT") +
                              ": the decoder process ended (signal 6) while ruva_aborts was "
                              "decoding\n";
  // The message must appear twice: a process can end by a signal only once, so the second file had
  // a worker of its own.
  EXPECT_EQ(ruva.Err(), message + message);
  EXPECT_NE(ruva.Out().find("==> " + dir.File("c.DAT") + " <==\n"), std::string::npos);
}

TEST(DecodeOutput, CsvListAndShow) {
  ruva::test::TTempDir dir;
  dir.Write("c.DAT", ruva::test::CaptureFileBytes(CaptureOf(Uart("Hi", 9600, 10), 3)));
  // At 10 µs a sample, start sample 31 gives the start time 0.000310. The eight data bits of 'H'
  // (48) take about 83.3 samples, hence 31 to 115.
  const auto csv = ruva::test::RunCli({"decode", dir.File("c.DAT"), "-P", "uart:rx=0:baudrate=9600",
                                       "-A", "uart=rx-data", "--csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "start_sample,end_sample,start_time,decoder,row,class,text\n"
            "31,115,0.000310,uart-1,rx-data,rx-data,48\n"
            "146,230,0.001460,uart-1,rx-data,rx-data,69\n");
  const auto list = ruva::test::RunCli({"decode", "--list"});
  EXPECT_EQ(list.status, 0);
  // The leading newline pins the id to the start of a line, and the padding to the column where
  // the long name begins.
  EXPECT_NE(list.out.find("\nuart                 Universal Asynchronous Receiver/Transmitter\n"),
            std::string::npos);
  const auto show = ruva::test::RunCli({"decode", "--show", "i2c"});
  EXPECT_EQ(show.status, 0);
  EXPECT_NE(show.out.find("Required channels:\n  scl (SCL): Serial clock line\n"),
            std::string::npos)
      << show.out;
  EXPECT_NE(show.out.find("Annotation rows:\n  bits (Bits): bit\n"), std::string::npos) << show.out;
}

// Runs with malformed arguments as well as with decoders that fail on purpose. The looping decoder
// gets a 2 second limit, well below what the test waits, so that ruva-cli itself must stop it.
INSTANTIATE_TEST_SUITE_P(
    Cli, DecodeFaults,
    ::testing::Values(
        TFault{"raising_decoder",
               {"-P", "ruva_raises:d=0"},
               5,
               "FILE: ValueError: Protocol decoder instance ruva_raises-1: : broken on purpose",
               "ruva_raises-1: First edge\n"},
        // The test data's decoder that never returns.
        TFault{"looping_decoder_stopped",
               {"-P", "ruva_loops:d=0", "--timeout", "2"},
               5,
               "FILE: decoder ruva_loops stopped after 2.0 s",
               "ruva_loops-1: First edge\n"},
        TFault{"bad_timeout",
               {"-P", "uart", "--timeout", "0"},
               2,
               "--timeout takes seconds, more than 0 and at most 86400"},
        TFault{"unknown_decoder",
               {"-P", "uartx"},
               2,
               "unknown decoder \"uartx\" (ruva-cli decode --list shows them)"},
        TFault{"required_channel_unmapped",
               {"-P", "i2c:scl=0"},
               5,
               "FILE: required channel \"sda\" of decoder \"i2c\" is not mapped"},
        TFault{"option_of_wrong_type",
               {"-P", "uart:baudrate=fast"},
               2,
               "option \"baudrate\" of decoder \"uart\" takes an integer, not \"fast\""},
        TFault{"value_not_allowed",
               {"-P", "uart:parity=maybe"},
               5,
               "FILE: option \"parity\" of decoder \"uart\" takes one of none, odd, even, zero, "
               "one, ignore"},
        TFault{"unknown_option",
               {"-P", "uart:speed=9600"},
               2,
               "decoder \"uart\" has no option or channel \"speed\""},
        TFault{"stack_that_does_not_fit",
               {"-P", "uart,eeprom24xx"},
               5,
               "FILE: decoder \"eeprom24xx\" cannot be stacked on \"uart\": \"uart\" gives uart, "
               "\"eeprom24xx\" takes i2c"},
        TFault{"bad_cursors",
               {"-P", "uart", "--cursors", "5,x"},
               2,
               "--cursors takes two sample numbers 0..2047, as in --cursors 0,2047"},
        TFault{"channel_out_of_range",
               {"-P", "uart:rx=CH8"},
               2,
               "channel \"rx\" of decoder \"uart\" takes 0..7 or CH0..CH7, not \"CH8\""},
        TFault{"unknown_annotation_class",
               {"-P", "uart", "-A", "uart=rx-nothing"},
               2,
               "-A: decoder \"uart\" has no annotation class or row \"rx-nothing\" (ruva-cli "
               "decode --show uart)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruva::analyzer::srd
