// ruva-cli export read back by sigrok-cli's I2C decoder gives the bytes that
// ruva-cli i2c reports on the same capture: VCD and CSV, a synthetic capture
// with a bus idling high between messages, and one from ruva-sim.

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "analyzer/decoders/BusWriter.h"
#include "analyzer/decoders/I2cDecoder.h"
#include "cli/CliFixture.h"
#include "cli/FileCommands.h"
#include "cli/Spawn.h"
#include "support/Programs.h"

namespace ruva::cli {
namespace {

using ruva::test::TChild;

using ruva::test::FindProgram;

// "Address write: 50", "Data read: C3", ... from the report of ruva-cli i2c.
std::vector<std::string> BytesOfReport(const std::string& report) {
  std::vector<std::string> bytes;
  static const std::regex line(
      R"(^  (ADDRESS\[0\]|Wr\.BYTE\[\d+\]|Rd\.BYTE\[\d+\])\t\d{3} ([0-9A-F]{2}) )");
  std::istringstream in(report);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    // Lines without an address or data byte, such as headings, are passed over.
    if (!std::regex_search(l, m, line)) continue;
    const unsigned v = std::stoul(m[2].str(), nullptr, 16);
    char text[32];
    // The report gives the address as a whole byte, sigrok as 7 bits and a direction. A0 becomes
    // "Address write: 50" and A1 "Address read: 50".
    if (m[1].str()[0] == 'A')
      std::snprintf(text, sizeof text, "Address %s: %02X", v & 1 ? "read" : "write", v >> 1);
    else
      std::snprintf(text, sizeof text, "Data %s: %02X", m[1].str()[0] == 'R' ? "read" : "write", v);
    bytes.push_back(text);
  }
  return bytes;
}

std::vector<std::string> BytesOfSigrok(const std::string& output) {
  std::vector<std::string> bytes;
  static const std::regex line(R"(: ((Address|Data) (read|write)): ([0-9A-Fa-f]{2})$)");
  std::istringstream in(output);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (!std::regex_search(l, m, line)) continue;
    std::string hex = m[4].str();
    // toupper is undefined for negative values, hence the step through unsigned char.
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bytes.push_back(m[1].str() + ": " + hex);
  }
  return bytes;
}

class SigrokReadsTheExport : public ::testing::Test {
 protected:
  std::string sigrok = FindProgram("sigrok-cli");
  ruva::test::TTempDir dir;

  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (sigrok.empty()) GTEST_SKIP() << "sigrok-cli is not installed (./dev test installs it)";
  }

  std::string Run(const std::string& program, const std::vector<std::string>& args) {
    TChild child(program, args);
    EXPECT_EQ(child.Wait(30000), 0) << program << ": " << child.Err();
    return child.Out();
  }

  void ExpectSameBytes(const std::string& file, int sampleRateHz) {
    // The cursors span all 2048 samples, so the report covers the same stretch as the exported
    // files.
    const auto ours = BytesOfReport(Run(RUVA_CLI_PATH, {"i2c", file, "--cursors", "0,2047"}));
    // Two empty lists would be equal; this makes sure there is something to compare.
    ASSERT_GT(ours.size(), 5u);
    Run(RUVA_CLI_PATH, {"export", file, "--vcd", dir.File("x.vcd"), "--csv", dir.File("x.csv")});
    // Clock on CH0 and data on CH1, as the captures have them. The filter leaves only the four
    // kinds of line that BytesOfSigrok reads.
    const std::vector<std::string> decoder = {
        "-P", "i2c:scl=CH0:sda=CH1", "-A", "i2c=address-read:address-write:data-read:data-write"};
    auto vcd = std::vector<std::string>{"-i", dir.File("x.vcd"), "-I", "vcd"};
    vcd.insert(vcd.end(), decoder.begin(), decoder.end());
    EXPECT_EQ(BytesOfSigrok(Run(sigrok, vcd)), ours) << "VCD";
    // Two leading columns are skipped and eight read as logic channels. The sample rate has to be
    // given here, while the VCD file carries its own time scale.
    auto csv = std::vector<std::string>{
        "-i", dir.File("x.csv"), "-I",
        "csv:column_formats=2-,8l:samplerate=" + std::to_string(sampleRateHz)};
    csv.insert(csv.end(), decoder.begin(), decoder.end());
    EXPECT_EQ(BytesOfSigrok(Run(sigrok, csv)), ours) << "CSV";
  }
};

TEST_F(SigrokReadsTheExport, ASyntheticBusIdlingHighBetweenMessages) {
  ruva::analyzer::test::TI2cWriter bus(3);
  bus.Idle(20);
  for (int m = 0; m < 4; ++m) {
    bus.Start();
    bus.Frame(static_cast<std::uint8_t>(0xA0 + 2 * m), false);
    bus.Frame(static_cast<std::uint8_t>(0x11 * m), false);
    // Messages 1 and 3 add a repeated start and a read, so a change of direction without a STOP is
    // covered as well.
    if (m % 2) {
      bus.RepeatedStart();
      bus.Frame(static_cast<std::uint8_t>(0xA1 + 2 * m), false);
      bus.Frame(0x5A, false);
      bus.Frame(0xC3, true);
    }
    bus.Stop();
    bus.Idle(10 + m);  // STOP and START under one high clock
  }
  bus.ClockLow(5);
  auto s = ruva::analyzer::test::StateWith(bus.Samples(), 0, 2047, 0, 10, 0x03);
  dir.Write("syn.DAT", ruva::test::CaptureFileBytes(s));
  // One sample each 10 us is 100000 Hz.
  ExpectSameBytes(dir.File("syn.DAT"), 100000);
}

TEST_F(SigrokReadsTheExport, ACaptureOfTheSimulatorsI2cScene) {
  ruva::test::TSimChild sim;
  Run(RUVA_CLI_PATH,
      {"capture", "--port", sim.Device(), "--clock", "10 us", "-o", dir.File("sim.DAT")});
  // The capture ends anywhere in the traffic; a frame cut there counts for
  // one tool after its eighth bit, for the other after its acknowledge. Hold
  // SCL low after the last STOP so that both see the same end.
  auto loaded = std::get<TLoadedCapture>(LoadCaptureFile(dir.File("sim.DAT")));
  loaded.state.Cursor1 = 0;
  loaded.state.Cursor2 = 2047;
  // Keeps the position of the last STOP; -1 remains if there is none, and the assertion then ends
  // the test before samples are overwritten from the start.
  int lastStop = -1;
  for (const auto& e : ruva::analyzer::decoders::DecodeI2c(loaded.state))
    if (e.kind == ruva::analyzer::decoders::EI2cEvent::Stop) lastStop = e.sample;
  ASSERT_GT(lastStop, 0);
  // Bit 0, the clock, goes low and bit 1, the data, high; the other channels stay, so 0xFD becomes
  // 0xFE. With the clock low no START, STOP or data bit can follow.
  for (int i = lastStop + 1; i < ruva::analyzer::kSampleCount; ++i)
    loaded.state.Samples[i] = static_cast<std::uint8_t>((loaded.state.Samples[i] & ~3) | 2);
  dir.Write("held.DAT", ruva::test::CaptureFileBytes(loaded.state));
  ExpectSameBytes(dir.File("held.DAT"), 100000);
}

}  // namespace
}  // namespace ruva::cli
