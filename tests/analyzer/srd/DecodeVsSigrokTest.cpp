// ruva-cli decode beside sigrok-cli on the same 2048 samples: the printed
// output byte for byte, and the wrapper's annotations with their sample
// numbers; then the faults that must end ruva-cli decode with a message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "analyzer/srd/RaisingDecoder.h"
#include "analyzer/srd/Signals.h"
#include "analyzer/srd/SigrokDecode.h"
#include "cli/CliFixture.h"
#include "cli/DecodeCommand.h"
#include "cli/Options.h"
#include "cli/Spawn.h"
#include "support/Programs.h"

namespace ruva::analyzer::srd {
namespace {

using namespace ruva::analyzer::test;
using ruva::test::TChild;

using ruva::test::FindProgram;

// Puts text on channel bit as UART frames, sampled every periodUs. The line idles high for 200 us
// first, 20 samples at 10 us, so that the first start bit is a falling edge.
std::vector<std::uint8_t> Uart(const std::string& text, int baud, double periodUs, int bit = 0) {
  TLineWriter w(bit, periodUs);
  w.Hold(true, 200);
  // The cast passes bytes above 0x7F, such as the 0x90 of the midi row, as the same value whether
  // char is signed or not.
  for (char c : text) w.UartByte(static_cast<std::uint8_t>(c), baud);
  return w.Samples();
}

// A 1-Wire exchange starts with a reset, and the first byte after it is the ROM command. Here that
// is 0x33, which the table expects as 'Read ROM'; the other four bytes are the start of a ROM
// code.
std::vector<std::uint8_t> OneWire() {
  TLineWriter w(0, 2);
  w.Hold(true, 40);
  w.OneWireReset();
  for (std::uint8_t b : {0x33, 0x28, 0x01, 0x02, 0x03}) w.OneWireByte(b);
  return w.Samples();
}

// A NEC frame lasts about 67.5 ms. At 50 us a sample that is some 1350 samples and fits the 2048
// of a capture; at 10 us it would not.
std::vector<std::uint8_t> Nec() {
  TLineWriter w(0, 50);
  w.Hold(true, 1000);
  w.NecFrame(0x04, 0x08);
  return w.Samples();
}

struct TRow {
  const char* name;
  std::vector<std::uint8_t> samples;
  std::uint8_t clock;                 // list position, 0 = external
  // Flags and values in turn. StacksOf() and the numbered run below walk the list in steps of two,
  // so a flag without a value must not be added.
  std::vector<std::string> decoders;  // -P and -A arguments
  // Compared with a newline after it, so it must reach to the end of its line.
  const char* expected;               // a line the output holds
};

std::vector<TRow> Rows() {
  // The first of each pair goes out on MOSI, the second on MISO: the row that shows only mosi-data
  // expects 80, the first of the third pair.
  const std::vector<std::pair<int, int>> words = {{0x3C, 0xA5}, {0x01, 0xFE}, {0x80, 0x7F}};
  // Clock position 1 goes with 2 us a sample, 3 with 10 us and 5 with 50 us; the period given to
  // the signal must match it or the bit times are wrong. Expected UART bytes are hex, so 52 is the
  // 'R' of "Hi RuVA". SPI follows its clock line, which is why one SPI row can do without a rate.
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

class DecodeVsSigrok : public ::testing::TestWithParam<TRow> {
 protected:
  std::string sigrok = FindProgram("sigrok-cli");
  ruva::test::TTempDir dir;

  void SetUp() override {
    if (sigrok.empty()) GTEST_SKIP() << "sigrok-cli is not installed (./dev test installs it)";
  }
  // Writes the capture file and the raw samples; the sigrok-cli input option.
  std::string WriteFixture(const TAnalyzerState& s) {
    dir.Write("c.DAT", ruva::test::CaptureFileBytes(s));
    // One byte a sample with a channel in each bit, the layout that numchannels=8 announces.
    dir.Write("c.bin", std::string(s.Samples.begin(), s.Samples.end()));
    // No value under an external clock. The samplerate part is then left out, so that sigrok-cli
    // knows no rate either; at 10 us a sample it is samplerate=100000.
    const auto rate = SampleRateOf(CaptureOf(s));
    return "binary:numchannels=8" + (rate ? ":samplerate=" + std::to_string(*rate) : "");
  }
};

// "start-end instance: text" as sigrok-cli --protocol-decoder-samplenum
// prints every annotation.
std::string Numbered(const TDecodeResult& r) {
  std::string text;
  // texts.at(0) is the longest form of the annotation, the one that the text output shows.
  for (const TAnnotation& a : r.annotations)
    text += std::to_string(a.start) + "-" + std::to_string(a.end) + " " + a.instance + ": " +
            a.texts.at(0) + "\n";
  return text;
}

// The stacks of the -P arguments, as the wrapper takes them.
std::vector<TStack> StacksOf(const std::vector<std::string>& decoders) {
  std::vector<TStack> stacks;
  for (std::size_t i = 0; i + 1 < decoders.size(); i += 2) {
    // -A is passed over, because the result is compared with a sigrok-cli run that filters
    // nothing.
    if (decoders[i] != "-P") continue;
    TStack stack;
    // Commas part the decoders of a stack, bottom one first, and colons part the fields of a
    // decoder: "i2c:scl=0:sda=1,eeprom24xx" gives two setups, the first with two channels.
    std::istringstream items(decoders[i + 1]);
    for (std::string item; std::getline(items, item, ',');) {
      std::istringstream fields(item);
      std::string id, kv;
      std::getline(fields, id, ':');
      auto info = Describe(id).Value();
      TDecoderSetup setup{id, {}, {}};
      while (std::getline(fields, kv, ':')) {
        const auto eq = kv.find('=');
        // Needs an "=" in the field, as the table's -P arguments have: "baudrate=9600" gives the
        // key baudrate and the value 9600.
        const std::string key = kv.substr(0, eq), value = kv.substr(eq + 1);
        // A key the decoder knows as an option gets a value of that option's type; any other key
        // is taken as a channel. The channel number is the last character, so both "5" and "CH0"
        // work, but not a number of two digits.
        if (const TOptionInfo* o = info.Option(key))
          setup.options.emplace_back(key, ParseOptionValue(info, *o, value).Value());
        else
          setup.channels.emplace_back(key, value.back() - '0');
      }
      stack.push_back(setup);
    }
    stacks.push_back(stack);
  }
  return stacks;
}

// Compares twice: the printed text of the two programs with the row's own arguments, then the
// sample numbers of all annotations from Decode() against sigrok-cli without -A.
TEST_P(DecodeVsSigrok, PrintsWhatSigrokCliPrints) {
  const TRow& row = GetParam();
  const TAnalyzerState s = CaptureOf(row.samples, row.clock);
  const std::string input = WriteFixture(s);

  std::vector<std::string> ours = {"decode", dir.File("c.DAT")};
  ours.insert(ours.end(), row.decoders.begin(), row.decoders.end());
  TChild ruva(RUVA_CLI_PATH, ours);
  ASSERT_EQ(ruva.Wait(30000), 0) << ruva.Err();
  EXPECT_EQ(ruva.Err(), "");

  // The raw samples carry no description of themselves, so -I has to give the format, the channels
  // and the rate.
  std::vector<std::string> theirs = {"-I", input, "-i", dir.File("c.bin")};
  theirs.insert(theirs.end(), row.decoders.begin(), row.decoders.end());
  TChild sigrokDefault(sigrok, theirs);
  ASSERT_EQ(sigrokDefault.Wait(30000), 0) << sigrokDefault.Err();
  EXPECT_EQ(ruva.Out(), sigrokDefault.Out());
  // Equal outputs could both be empty or equally wrong; this line ties them to what the signal was
  // made to say.
  EXPECT_NE(ruva.Out().find(std::string(row.expected) + "\n"), std::string::npos) << ruva.Out();

  std::vector<std::string> numbered = {"-I", input, "-i", dir.File("c.bin"),
                                       "--protocol-decoder-samplenum"};
  // Copies the -P pairs and leaves out -A, so that this run shows the same annotations as
  // Numbered() does.
  for (std::size_t i = 0; i + 1 < row.decoders.size(); i += 2)
    if (row.decoders[i] == "-P") numbered.insert(numbered.end(), {"-P", row.decoders[i + 1]});
  TChild sigrokNumbered(sigrok, numbered);
  ASSERT_EQ(sigrokNumbered.Wait(30000), 0);
  // Calls the wrapper directly, over the whole buffer, because the text output of ruva-cli has no
  // sample numbers to compare.
  const TDecodeResult r =
      Decode(StacksOf(row.decoders), CaptureInput(CaptureOf(s), ruva::analyzer::kWholeBuffer));
  ASSERT_TRUE(r.Ok()) << r.error;
  EXPECT_EQ(Numbered(r), sigrokNumbered.Out());
}

INSTANTIATE_TEST_SUITE_P(Decoders, DecodeVsSigrok, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses the fixture for its folder, sigrok path and skip, but runs once without a parameter, so it
// must not call GetParam().
TEST_F(DecodeVsSigrok, ADecoderNeedingARateRefusesUnderAnExternalClock) {
  const TAnalyzerState s = CaptureOf(Uart("Hi", 9600, 10), 0, 1);
  const std::string input = WriteFixture(s);
  TChild ruva(RUVA_CLI_PATH, {"decode", dir.File("c.DAT"), "-P", "uart:rx=0:baudrate=9600"});
  // The capture file is sound and the arguments are valid; it is the decoder that refuses, hence
  // kExitDecoder.
  EXPECT_EQ(ruva.Wait(30000), ruva::cli::kExitDecoder);
  EXPECT_EQ(ruva.Out(), "");
  EXPECT_EQ(ruva.Err(),
            "ruva-cli: " + dir.File("c.DAT") +
                ": SamplerateError: Protocol decoder instance uart-1: : Cannot decode without "
                "samplerate.\n");
  TChild theirs(sigrok, {"-I", input, "-i", dir.File("c.bin"), "-P", "uart:rx=0:baudrate=9600"});
  theirs.Wait(30000);
  // Only the shared sentence is looked for, since the text around it is sigrok-cli's own, and its
  // exit status is not compared.
  EXPECT_NE(theirs.Err().find("Cannot decode without samplerate."), std::string::npos);
}

// Each fault: the exit status and the whole of stderr, and nothing on stdout.
struct TFault {
  const char* name;
  std::vector<std::string> decoders;
  int status;
  const char* message;   // after "ruva-cli: ", "FILE" stands for the file's path
  // Rows that leave this out demand an empty stdout.
  const char* out = "";  // stdout: what the decoder gave before its fault
};

class DecodeFaults : public ::testing::TestWithParam<TFault> {};

TEST_P(DecodeFaults, EndWithAMessage) {
  const TFault& f = GetParam();
  ruva::test::TTempDir dir;
  dir.Write("c.DAT", ruva::test::CaptureFileBytes(CaptureOf(Uart("Hi", 9600, 10), 3)));
  std::vector<std::string> args = {"decode", dir.File("c.DAT")};
  args.insert(args.end(), f.decoders.begin(), f.decoders.end());
  TChild ruva(RUVA_CLI_PATH, args);  // the search path of this test program reaches it
  EXPECT_EQ(ruva.Wait(30000), f.status);
  std::string message = f.message;
  if (const auto at = message.find("FILE"); at != std::string::npos)
    message.replace(at, 4, dir.File("c.DAT"));
  EXPECT_EQ(ruva.Err(), "ruva-cli: " + message + "\n");
  EXPECT_EQ(ruva.Out(), f.out);
}

// A decoder that aborts its process ends the worker, not ruva-cli: the next
// file decodes. What it gave in its last moments may be lost, so stdout is
// looked at only for the sound file.
TEST(DecodeFaultsOfTheWorker, AnAbortingDecoderEndsOnlyItsFile) {
  // The same file is given twice. Its message must come twice, which shows that the second file
  // was still tried after the first had ended its worker.
  ruva::test::TTempDir dir;
  dir.Write("c.DAT", ruva::test::CaptureFileBytes(CaptureOf(Uart("Hi", 9600, 10), 3)));
  TChild ruva(RUVA_CLI_PATH,
              {"decode", dir.File("c.DAT"), dir.File("c.DAT"), "-P", "ruva_aborts:d=0"});
  EXPECT_EQ(ruva.Wait(30000), ruva::cli::kExitDecoder);
  // Signal 6 is SIGABRT, what abort() raises.
  const std::string message = "ruva-cli: " + dir.File("c.DAT") +
                              ": the decoder process ended (signal 6) while ruva_aborts was "
                              "decoding\n";
  EXPECT_EQ(ruva.Err(), message + message);
  // With more than one file, a heading with the path goes before the output of each.
  EXPECT_NE(ruva.Out().find("==> " + dir.File("c.DAT") + " <==\n"), std::string::npos);
}

TEST(DecodeOutput, CsvListAndShow) {
  ruva::test::TTempDir dir;
  dir.Write("c.DAT", ruva::test::CaptureFileBytes(CaptureOf(Uart("Hi", 9600, 10), 3)));
  const auto csv = ruva::test::RunCli({"decode", dir.File("c.DAT"), "-P", "uart:rx=0:baudrate=9600",
                                       "-A", "uart=rx-data", "--csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // The data bits start after 20 idle samples and a start bit of 10.4 samples (104 us at 9600
  // baud), so at sample 31, which is 0.000310 s at 10 us a sample. 48 and 69 are 'H' and 'i' in
  // hex.
  EXPECT_EQ(csv.out,
            "start_sample,end_sample,start_time,decoder,row,class,text\n"
            "31,115,0.000310,uart-1,rx-data,rx-data,48\n"
            "146,230,0.001460,uart-1,rx-data,rx-data,69\n");
  const auto list = ruva::test::RunCli({"decode", "--list"});
  EXPECT_EQ(list.status, 0);
  // The newline in front makes sure that "uart" starts a line and is not the tail of another
  // entry.
  EXPECT_NE(list.out.find("\nuart                 Universal Asynchronous Receiver/Transmitter\n"),
            std::string::npos);
  const auto show = ruva::test::RunCli({"decode", "--show", "i2c"});
  EXPECT_EQ(show.status, 0);
  EXPECT_NE(show.out.find("Required channels:\n  scl (SCL): Serial clock line\n"),
            std::string::npos)
      << show.out;
  EXPECT_NE(show.out.find("Annotation rows:\n  bits (Bits): bit\n"), std::string::npos) << show.out;
}

// Each line of --format json read back by Python's json module: the same
// annotations as the text lines, with samples, times (when there is a rate)
// and the class and row names of the decoder.
class DecodeJson : public ::testing::TestWithParam<TRow> {};

// Takes the JSON file and "1" or "0" for whether there is a rate. Times must be there exactly when
// there is one. It prints instance and first text in the form of the text output, so the two can
// be compared whole; a failed assert ends Python with a status other than 0.
constexpr const char* kReadJson = R"(
import json, sys
rate = sys.argv[2] == "1"
for line in open(sys.argv[1], encoding="utf-8"):
    o = json.loads(line)
    assert isinstance(o["start"], int) and isinstance(o["end"], int) and o["start"] <= o["end"]
    assert ("start_time" in o) == rate and ("end_time" in o) == rate
    if rate:
        assert 0 <= o["start_time"] <= o["end_time"]
    assert o["instance"].startswith(o["decoder"] + "-") and o["class"]
    assert o["row"] is None or isinstance(o["row"], str)
    print(o["instance"] + ": " + o["texts"][0])
)";

TEST_P(DecodeJson, LinesParseAndCarryWhatTheTextLinesSay) {
  const TRow& row = GetParam();
  const std::string python = FindProgram("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  ruva::test::TTempDir dir;
  const TAnalyzerState s = CaptureOf(row.samples, row.clock);
  dir.Write("c.DAT", ruva::test::CaptureFileBytes(s));
  std::vector<std::string> args = {"decode", dir.File("c.DAT")};
  args.insert(args.end(), row.decoders.begin(), row.decoders.end());
  const auto text = ruva::test::RunCli(args);
  ASSERT_EQ(text.status, 0) << text.err;
  // Added to the same arguments, so the decoders and the -A filter are the same in both runs and
  // the format is the one difference.
  args.insert(args.end(), {"--format", "json"});
  const auto json = ruva::test::RunCli(args);
  ASSERT_EQ(json.status, 0) << json.err;
  dir.Write("c.json", json.out);
  dir.Write("read.py", kReadJson);
  // The rate flag comes from the capture itself, so the row with an external clock checks that the
  // times are left out.
  TChild read(python,
              {dir.File("read.py"), dir.File("c.json"), SampleRateOf(CaptureOf(s)) ? "1" : "0"});
  ASSERT_EQ(read.Wait(30000), 0) << read.Err();
  EXPECT_EQ(read.Out(), text.out);
  // Keeps a row from passing because both outputs are empty.
  EXPECT_FALSE(text.out.empty());
}

INSTANTIATE_TEST_SUITE_P(Decoders, DecodeJson, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// The same annotations in each form: every text in ranges, the ids of class
// and row in csv and json.
TEST(DecodeOutput, EveryFormatOfOneDecode) {
  ruva::test::TTempDir dir;
  dir.Write("c.DAT", ruva::test::CaptureFileBytes(CaptureOf(Uart("Hi", 9600, 10), 3)));
  const std::vector<std::string> base = {
      "decode", dir.File("c.DAT"), "-P", "uart:rx=0:baudrate=9600", "-A", "uart=rx-data"};
  struct TForm {
    std::vector<std::string> extra;
    const char* out;
  };
  // The first two rows must agree, as text is the default. Ranges name the decoder without its
  // instance number, and json carries both. The json end time is the end sample times 10 us: 115
  // gives 0.00115.
  for (const TForm& f :
       std::vector<TForm>{{{}, "uart-1: 48\nuart-1: 69\n"},
                          {{"--format", "text"}, "uart-1: 48\nuart-1: 69\n"},
                          {{"--format", "ranges"},
                           "31-115 uart: rx-data: \"48\"\n146-230 uart: rx-data: \"69\"\n"},
                          {{"--format", "csv"},
                           "start_sample,end_sample,start_time,decoder,row,class,text\n"
                           "31,115,0.000310,uart-1,rx-data,rx-data,48\n"
                           "146,230,0.001460,uart-1,rx-data,rx-data,69\n"},
                          {{"--format", "json"},
                           "{\"start\":31,\"end\":115,\"start_time\":0.00031,\"end_time\":0.00115,"
                           "\"decoder\":\"uart\",\"instance\":\"uart-1\",\"row\":\"rx-data\","
                           "\"class\":\"rx-data\",\"texts\":[\"48\"]}\n"
                           "{\"start\":146,\"end\":230,\"start_time\":0.00146,\"end_time\":0.0023,"
                           "\"decoder\":\"uart\",\"instance\":\"uart-1\",\"row\":\"rx-data\","
                           "\"class\":\"rx-data\",\"texts\":[\"69\"]}\n"}}) {
    std::vector<std::string> args = base;
    args.insert(args.end(), f.extra.begin(), f.extra.end());
    const auto run = ruva::test::RunCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // Labels a failure with the format's name, or "default" where there is no extra argument to
    // name it.
    EXPECT_EQ(run.out, f.out) << (f.extra.empty() ? "default" : f.extra[1]);
  }
  // Every text of the annotation, long to short, in ranges.
  dir.Write("e.DAT", ruva::test::CaptureFileBytes(CaptureOf(EepromSamples(), 3)));
  const auto all = ruva::test::RunCli(
      {"decode", dir.File("e.DAT"), "-P", "i2c", "-A", "i2c=address-write", "--format", "ranges"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("\n32-95 i2c: address-write: \"Address write: 50\" \"AW: 50\" \"50\"\n"),
            std::string::npos)
      << all.out;
}

// A line that starts low: only the level given for before the first sample
// makes its first edge a start bit.
TEST(DecodeOutput, InitialPinsGiveTheLineItsIdleLevel) {
  // No Hold() here, unlike in Uart(): sample 0 already lies in the start bit of 'H', so the
  // samples themselves hold no falling edge for it.
  TLineWriter w(0, 10);
  for (char c : std::string("Hi")) w.UartByte(static_cast<std::uint8_t>(c), 9600);
  ruva::test::TTempDir dir;
  dir.Write("c.DAT", ruva::test::CaptureFileBytes(CaptureOf(w.Samples(), 3)));
  // The two runs differ in initial_pin alone, so a different result can only come from it.
  const auto decode = [&](const std::string& p) {
    return ruva::test::RunCli(
        {"decode", dir.File("c.DAT"), "-P", p, "-A", "uart=rx-data", "--format", "ranges"});
  };
  const auto idle = decode("uart:rx=0:baudrate=9600:initial_pin.rx=1");
  ASSERT_EQ(idle.status, 0) << idle.err;
  // The start bit begins at sample 0 and takes 10.4 samples, so the data starts at 11. These are
  // the 31-115 of the line with idle time, less its 20 samples.
  EXPECT_EQ(idle.out.substr(0, idle.out.find('\n')), "11-95 uart: rx-data: \"48\"");
  const auto asSampled = decode("uart:rx=0:baudrate=9600:initial_pin.rx=0");
  ASSERT_EQ(asSampled.status, 0) << asSampled.err;
  // With low as the level before sample 0 there is no edge, so the byte at 11 must be missing.
  // What is decoded in its place is left open.
  EXPECT_EQ(asSampled.out.find("11-95 "), std::string::npos) << asSampled.out;
}

// -P channels by the recording's names: its own name first, then a number,
// then a name in another case; a number that is another channel's name is
// that channel.
TEST(DecodeChannels, ResolveByNameThenNumber) {
  // X is a filler: each case below replaces it in a copy, so one parsed text serves the whole
  // table.
  const auto spec = ruva::cli::ParseStackSpec("uart:rx=X").Value();
  // Channel 0 is named "1" on purpose, so that a name and a number disagree.
  const std::vector<std::string> session = {"1", "TX", "RX", "D3"};
  struct TCase {
    const char* given;
    std::vector<std::string> names;
    int channel;  // -1: refused
  };
  // "1" gives channel 0, since the name goes before the number, while "3" is no name and gives
  // channel 3. "a" takes the exact name over "A" although that comes first, and of two channels
  // named "B" the first wins.
  for (const TCase& c :
       std::vector<TCase>{{"TX", session, 1},
                          {"1", session, 0},
                          {"3", session, 3},
                          {"rx", session, 2},
                          {"d3", session, 3},
                          {"4", session, -1},
                          {"-1", session, -1},
                          {"SDA", session, -1},
                          {"CH7", {"CH0", "CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7"}, 7},
                          {"ch2", {"CH0", "CH1", "CH2"}, 2},
                          {"a", {"A", "a"}, 1},
                          {"B", {"B", "B"}, 0},
                          {"12", std::vector<std::string>(16, "x"), 12}}) {
    auto s = spec;
    s.channels[0][0].second = c.given;
    const auto stack = ruva::cli::ResolveChannels(s, c.names, " of a.sr");
    // The expected message spells out the names of session, so a row that is to be refused must
    // use that list.
    if (c.channel < 0) {
      ASSERT_FALSE(stack.Ok()) << c.given;
      EXPECT_EQ(stack.Error(), std::string("channel \"rx\" of decoder \"uart\" takes 0..3 "
                                           "or 1, TX, RX, D3 of a.sr, not \"") +
                                   c.given + "\"");
    } else {
      ASSERT_TRUE(stack.Ok()) << c.given << ": " << stack.Error();
      EXPECT_EQ(stack.Value()[0].channels,
                (std::vector<std::pair<std::string, int>>{{"rx", c.channel}}))
          << c.given;
    }
  }
}

// -B: the bytes of the class named, nothing else on stdout.
TEST(DecodeOutput, BinaryOfAClassToStdout) {
  ruva::test::TTempDir dir;
  dir.Write("c.DAT", ruva::test::CaptureFileBytes(CaptureOf(Uart("Hi!", 9600, 10), 3)));
  const auto rx = ruva::test::RunCli(
      {"decode", dir.File("c.DAT"), "-P", "uart:rx=0:baudrate=9600", "-B", "uart=rx"});
  ASSERT_EQ(rx.status, 0) << rx.err;
  EXPECT_EQ(rx.out, "Hi!");
  // tx is a class of the decoder but has no channel here: that is no fault, just an empty output
  // with status 0.
  const auto tx = ruva::test::RunCli(
      {"decode", dir.File("c.DAT"), "-P", "uart:rx=0:baudrate=9600", "-B", "uart=tx"});
  ASSERT_EQ(tx.status, 0) << tx.err;
  EXPECT_EQ(tx.out, "");
  const auto all = ruva::test::RunCli(
      {"decode", dir.File("c.DAT"), "-P", "uart:rx=0:baudrate=9600", "-B", "uart"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, "HHii!!");  // each byte as rx, then as rxtx
  const auto ranges =
      ruva::test::RunCli({"decode", dir.File("c.DAT"), "-P", "uart:rx=0:baudrate=9600", "-B",
                          "uart=rx", "--format", "ranges"});
  ASSERT_EQ(ranges.status, 0) << ranges.err;
  // With --format ranges the bytes come as hex with their samples, one line each; 21 is the '!'.
  EXPECT_EQ(ranges.out, "31-115 uart: 48\n146-230 uart: 69\n260-344 uart: 21\n");
  // Several files: JSON names each line's file.
  dir.Write("d.DAT", dir.Read("c.DAT"));
  const auto json =
      ruva::test::RunCli({"decode", dir.File("c.DAT"), dir.File("d.DAT"), "-P",
                          "uart:rx=0:baudrate=9600", "-B", "uart=rx", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  // The file field comes first and the bytes are hex text, as raw bytes could not stand in JSON.
  const std::string first = "{\"file\":\"" + dir.File("c.DAT") +
                            "\",\"start\":31,\"end\":115,\"start_time\":0.00031,"
                            "\"end_time\":0.00115,\"decoder\":\"uart\",\"instance\":\"uart-1\","
                            "\"class\":\"rx\",\"bytes\":\"48\"}\n";
  EXPECT_EQ(json.out.substr(0, first.size()), first);
  // Sample 260 is the '!' in the second file, so that file was decoded to its last byte under its
  // own name.
  EXPECT_NE(json.out.find("{\"file\":\"" + dir.File("d.DAT") + "\",\"start\":260,"),
            std::string::npos)
      << json.out;
}

// Two groups: arguments refused as such end with kExitUsage and a message without the file, while
// faults met on decoding end with kExitDecoder and name it. The raising and the looping decoder
// give an annotation first, which must still reach stdout.
INSTANTIATE_TEST_SUITE_P(
    Cli, DecodeFaults,
    ::testing::Values(
        TFault{"raising_decoder",
               {"-P", "ruva_raises:d=0"},
               ruva::cli::kExitDecoder,
               "FILE: ValueError: Protocol decoder instance ruva_raises-1: : broken on purpose",
               "ruva_raises-1: First edge\n"},
        // The test data's decoder that never returns.
        TFault{"looping_decoder_stopped",
               {"-P", "ruva_loops:d=0", "--timeout", "2"},
               ruva::cli::kExitDecoder,
               "FILE: decoder ruva_loops stopped after 2.0 s",
               "ruva_loops-1: First edge\n"},
        TFault{"bad_timeout",
               {"-P", "uart", "--timeout", "0"},
               ruva::cli::kExitUsage,
               "--timeout takes seconds, more than 0 and at most 86400"},
        TFault{"unknown_decoder",
               {"-P", "uartx"},
               ruva::cli::kExitUsage,
               "unknown decoder \"uartx\" (ruva-cli decode --list shows them)"},
        TFault{"required_channel_unmapped",
               {"-P", "i2c:scl=0"},
               ruva::cli::kExitDecoder,
               "FILE: required channel \"sda\" of decoder \"i2c\" is not mapped"},
        TFault{"option_of_wrong_type",
               {"-P", "uart:baudrate=fast"},
               ruva::cli::kExitUsage,
               "option \"baudrate\" of decoder \"uart\" takes an integer, not \"fast\""},
        TFault{"value_not_allowed",
               {"-P", "uart:parity=maybe"},
               ruva::cli::kExitDecoder,
               "FILE: option \"parity\" of decoder \"uart\" takes one of none, odd, even, zero, "
               "one, ignore"},
        TFault{"unknown_option",
               {"-P", "uart:speed=9600"},
               ruva::cli::kExitUsage,
               "decoder \"uart\" has no option or channel \"speed\""},
        TFault{"stack_that_does_not_fit",
               {"-P", "uart,eeprom24xx"},
               ruva::cli::kExitDecoder,
               "FILE: decoder \"eeprom24xx\" cannot be stacked on \"uart\": \"uart\" gives uart, "
               "\"eeprom24xx\" takes i2c"},
        TFault{"bad_cursors",
               {"-P", "uart", "--cursors", "5,x"},
               ruva::cli::kExitUsage,
               "--cursors takes two sample numbers 0..2047, as in --cursors 0,2047"},
        TFault{"channel_out_of_range",
               {"-P", "uart:rx=CH8"},
               ruva::cli::kExitUsage,
               "channel \"rx\" of decoder \"uart\" takes 0..7 or CH0..CH7, not \"CH8\""},
        TFault{"unknown_format",
               {"-P", "uart", "--format", "xml"},
               ruva::cli::kExitUsage,
               "--format takes text, csv, ranges or json, not \"xml\""},
        TFault{"initial_pin_of_no_channel",
               {"-P", "uart:initial_pin.scl=1"},
               ruva::cli::kExitUsage,
               "-P: decoder \"uart\" has no channel \"scl\" for initial_pin.scl"},
        TFault{"initial_pin_not_a_level",
               {"-P", "uart:initial_pin.rx=high"},
               ruva::cli::kExitUsage,
               "-P: initial_pin.rx of decoder \"uart\" takes 0 or 1 (2: as the first sample), "
               "not \"high\""},
        TFault{"unknown_binary_class",
               {"-P", "uart", "-B", "uart=mosi"},
               ruva::cli::kExitUsage,
               "-B: decoder \"uart\" has no binary class \"mosi\" (it has rx, tx, rxtx)"},
        TFault{"binary_of_a_decoder_not_run",
               {"-P", "uart", "-B", "spi"},
               ruva::cli::kExitUsage,
               "-B: decoder \"spi\" is not among the -P decoders"},
        TFault{"binary_with_annotations",
               {"-P", "uart", "-B", "uart", "-A", "uart"},
               ruva::cli::kExitUsage,
               "-B writes binary data instead of annotations: it takes no -A and no csv"},
        TFault{"bad_rate",
               {"-P", "uart", "--rate", "fast"},
               ruva::cli::kExitUsage,
               "--rate takes a sample rate in Hz, as in --rate 1000000 or --rate 1MHz"},
        TFault{"unknown_annotation_class",
               {"-P", "uart", "-A", "uart=rx-nothing"},
               ruva::cli::kExitUsage,
               "-A: decoder \"uart\" has no annotation class or row \"rx-nothing\" (ruva-cli "
               "decode --show uart)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruva::analyzer::srd
