// ruva-cli pulse: the worked examples of the timing model, through the
// generator's own core, and what the command prints.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "cli/CliFixture.h"
#include "cli/PulseCommand.h"
#include "cli/PulseSetup.h"

namespace ruva::cli {
namespace {

using EF = ruva::pulsegen::EValueField;
using ELock = ruva::pulsegen::ELock;
using ruva::test::RunCli;

// Checks the pulse command from typed values to the bytes on the port. Two tables drive it:
// Example rows give options with the counts, fields and start command they must print, Refusal
// rows give options whose last value must be rejected with a reason. The later tests use TPtyEnd
// as the receiving end of a port, to show that a refused value sends nothing and a good one
// exactly the start command. Options work in the order given on a start state of 500 us high and
// 500 us low with the duty cycle locked.
struct Example {
  const char* name;
  std::vector<std::string> args;  // the ruva-cli pulse options
  std::int32_t countTi, countTp;
  int range;
  // "Ti ...", "Tp ...", ... lines and the start command as printed.
  std::vector<std::string> lines;
};

class PulseWorkedExamples : public ::testing::TestWithParam<Example> {};

TEST_P(PulseWorkedExamples, CountsFieldsAndStartCommand) {
  const Example& e = GetParam();
  std::vector<std::string> args{"pulse"};
  args.insert(args.end(), e.args.begin(), e.args.end());
  const auto r = RunCli(args);
  ASSERT_EQ(r.status, 0) << r.err;
  // The added line feed ties the text to the end of its line, so a field with an unexpected
  // "(locked)" behind it does not match.
  for (const std::string& line : e.lines)
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\nin:\n" << r.out;
  EXPECT_NE(r.out.find("counts Ti " + std::to_string(e.countTi) + ", Tp " +
                       std::to_string(e.countTp) + ","),
            std::string::npos)
      << r.out;
  // The space after the number keeps range 1 from matching a longer number that starts with 1.
  EXPECT_NE(r.out.find("range  " + std::to_string(e.range) + " "), std::string::npos) << r.out;
}

// In range 1 a time is (count + 3) * 0.25 us, in range 2 count * 125 us. For 2.6 us, 10.4 steps
// round to 10, which gives count 7 and 2.5 us. The start command holds the negated counts of Ti,
// Tp and burst as 16 bits, low byte first: -7 is FFF9, sent as F9 FF, and -100 is sent as 9C FF.
// The last byte is 0A for continuous output in range 1, 0B for a burst there, and 0C for
// continuous output in range 2.
INSTANTIATE_TEST_SUITE_P(
    Table, PulseWorkedExamples,
    ::testing::Values(
        Example{"LockPwTi2_6",
                {"--lock", "pw", "--ti", "2.6"},
                7,
                7,
                1,
                {"Ti   2.500 us", "Tp   2.500 us", "Per  5.000 us", "Pw   50.000 %  (locked)",
                 "Frq  200.000 kHz", "start command  F9 FF F9 FF 9C FF 0A"}},
        Example{"LockTpTi20000",
                {"--lock", "tp", "--ti", "20000"},
                160,
                4,
                2,
                {"Ti   20000.000 us", "Tp   500.000 us  (locked)", "Per  20.500 ms",
                 "Pw   97.561 %", "Frq  48.780 Hz", "start command  60 FF FC FF 9C FF 0C"}},
        Example{"LockPwFrq2000",
                {"--lock", "pw", "--frq", "2000"},
                997,
                997,
                1,
                {"Ti   250.000 us", "Tp   250.000 us", "Per  500.000 us", "Frq  2000.000 Hz",
                 "start command  1B FC 1B FC 9C FF 0A"}},
        Example{"LockPwFrq300000",
                {"--frq", "300000"},
                4,
                4,
                1,
                {"Ti   1.750 us", "Tp   1.750 us", "Per  3.500 us", "Frq  285.714 kHz",
                 "start command  FC FF FC FF 9C FF 0A"}},
        Example{"LockTiPw20",
                {"--lock", "ti", "--pw", "20"},
                1997,
                7997,
                1,
                {"Tp   2000.000 us", "Per  2500.000 us", "Pw   20.000 %", "Frq  400.000 Hz",
                 "start command  33 F8 C3 E0 9C FF 0A"}},
        Example{
            "LockPerPw25",
            {"--lock", "per", "--pw", "25"},
            997,
            2997,
            1,
            {"Ti   250.000 us", "Tp   750.000 us", "Pw   25.000 %", "Per  1000.000 us  (locked)",
             "Frq  1000.000 Hz  (locked)", "start command  1B FC 4B F4 9C FF 0A"}},
        Example{"LockTiPer3000",
                {"--lock", "ti", "--per", "3000"},
                1997,
                9997,
                1,
                {"Tp   2500.000 us", "Per  3000.000 us", "Pw   16.667 %", "Frq  333.333 Hz",
                 "start command  33 F8 F3 D8 9C FF 0A"}},
        // The same entries with units: 2.6 us as ms, 2000 Hz as kHz, 20 ms.
        Example{"UnitsMs", {"--ti", "0.0026ms"}, 7, 7, 1, {"start command  F9 FF F9 FF 9C FF 0A"}},
        Example{"UnitsKHz", {"--frq", "2kHz"}, 997, 997, 1, {"Frq  2000.000 Hz"}},
        Example{"UnitsPerInMsRange",
                {"--lock", "tp", "--ti", "20ms", "--lock", "ti", "--per", "21ms"},
                160,
                8,
                2,
                {"Per  21.000 ms", "Tp   1000.000 us"}},
        Example{"BurstModeByte",
                {"--burst", "65535"},
                1997,
                1997,
                1,
                {"start command  33 F8 33 F8 01 00 0B"}},
        // Option values and units in any case.
        Example{"AnyCase",
                {"--lock", "TI", "--pw", "20", "--lock", "Pw", "--ti", "2.6US"},
                7,
                39,
                1,
                {"Ti   2.500 us", "Tp   10.500 us"}},
        Example{"AnyCaseUnits", {"--frq", "2KHZ"}, 997, 997, 1, {"Frq  2000.000 Hz"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A value the generator cannot make: the window marks the field yellow; the
// command names the option, the value and the reason, prints no fields and
// fails.
struct Refusal {
  // Becomes the test's suffix, so it may hold only letters, digits and underscores, and must be
  // unique in the table.
  const char* name;
  // The refused option and its value must be the last two entries, because the test builds the
  // expected message from them.
  std::vector<std::string> args;
  const char* reason;  // a part of the message after "--option value: "
};

class PulseRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(PulseRefusals, NameTheValueAndWhyAndFail) {
  const Refusal& c = GetParam();
  std::vector<std::string> args{"pulse"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const auto r = RunCli(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // For {"--frq", "2MHz"} this gives "--frq 2MHz: ". Options before the last pair only prepare the
  // state and must not appear here.
  const std::string entry = "--" + c.args[c.args.size() - 2].substr(2) + " " + c.args.back() + ": ";
  // rfind with position 0 matches only at the start, so no other message may come first.
  EXPECT_EQ(r.err.rfind("ruva-cli: " + entry, 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing sent\n"), std::string::npos) << r.err;
}

// The limits follow from 16-bit counts: two phases of 65535 * 125 us make 16383750 us. 0.06 Hz
// lies above the lowest frequency, yet half its period, about 8333333 us, exceeds the 8191875 us
// of one phase. With the period locked at 1000 us, a high time of 20000 us leaves -19000 us. In
// NoCommonRange both times can be made singly, but 20000 us would need 80000 steps of 0.25 us and
// 1 us is far below one step of 125 us.
INSTANTIATE_TEST_SUITE_P(
    Table, PulseRefusals,
    ::testing::Values(
        Refusal{"FrequencyAboveTheTop", {"--frq", "2MHz"}, "and 500 kHz"},
        Refusal{"FrequencyBelowTheBottom",
                {"--frq", "0.01"},
                "frequency must lie between 0.0596056 Hz"},
        Refusal{"PeriodBeyondTwoFullPhases",
                {"--per", "16383750.001"},
                "period must be more than 0 and at most 16383750 us"},
        Refusal{"DutyCycleOfAHundred", {"--lock", "ti", "--pw", "100"}, "between 0 and 100 %"},
        Refusal{"NoHighTime", {"--ti", "0"}, "the high time has no timer count"},
        Refusal{"AHighTimeBeyondAnyNumber", {"--ti", "1e40"}, "the high time has no timer count"},
        Refusal{"ANegativeLowTimeLeft",
                {"--lock", "per", "--ti", "20000"},
                "the low time that this gives has no timer count"},
        Refusal{"ADerivedTimeTooLong", {"--frq", "0.06"}, "the high time that this gives has no"},
        Refusal{"NoCommonRange",
                {"--lock", "tp", "--ti", "1", "--lock", "ti", "--tp", "20000"},
                "the high time fits only 0.25 us steps and the low time only 125 us steps"},
        Refusal{"ALockedField", {"--lock", "tp", "--tp", "5"}, "locked"}),
    [](const auto& info) { return std::string(info.param.name); });

// The generator's end of a pseudo-terminal: what ruva-cli sends arrives here.
class TPtyEnd {
 public:
  TPtyEnd() {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The other end can be opened only after grantpt and unlockpt. If a step fails, the device
    // name stays empty, which the test asserts against. ptsname returns a static buffer, so the
    // name is copied.
    if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
      m_device = ::ptsname(m_master);
  }
  ~TPtyEnd() {
    if (m_master >= 0) ::close(m_master);
  }
  const std::string& Device() const { return m_device; }
  // What has arrived, waiting up to timeoutMs for the first byte.
  std::string Received(int timeoutMs) {
    std::string got;
    pollfd p{m_master, POLLIN, 0};
    // The full time-out applies to the first byte only; after that, 50 ms of silence ends the
    // collection. An expected empty result therefore costs the whole timeoutMs.
    while (::poll(&p, 1, got.empty() ? timeoutMs : 50) > 0) {
      char b[64];
      const ssize_t n = ::read(m_master, b, sizeof b);
      // On Linux, reading fails once the other end has been closed and the buffer is empty, while
      // poll keeps reporting the descriptor. Without this break the loop would spin.
      if (n <= 0) break;
      got.append(b, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int m_master = -1;
  std::string m_device;
};

TEST(PulseCommand, ARefusedValueSendsNothingAndAGoodOneTheStartCommand) {
  TPtyEnd pty;
  ASSERT_FALSE(pty.Device().empty());
  // The refused run comes first on the same terminal, so a byte it sent would be seen before the
  // good command.
  const auto refused = RunCli({"pulse", "--frq", "2MHz", "--port", pty.Device(), "--start"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(pty.Received(200), "");
  const auto sent = RunCli({"pulse", "--frq", "2000", "--port", pty.Device(), "--start"});
  EXPECT_EQ(sent.status, 0) << sent.err;
  // The last byte is a line feed, which a terminal in its default mode would turn into CR LF. The
  // comparison thus also requires the port to be set to raw output.
  EXPECT_EQ(pty.Received(2000), std::string("\x1B\xFC\x1B\xFC\x9C\xFF\x0A", 7));
}

TEST(PulseCommand, OptionValuesAndUnitsTakeAnyCase) {
  // Only the outputs are compared here; the AnyCase rows of the table hold the success and the
  // numbers. There Tp follows from the typed 2.6 us, not from the rounded 2.5: 4 * 2.6 = 10.4 us,
  // 42 steps, count 39.
  EXPECT_EQ(RunCli({"pulse", "--lock", "TI", "--pw", "20", "--lock", "Pw", "--ti", "2.6US"}).out,
            RunCli({"pulse", "--lock", "ti", "--pw", "20", "--lock", "pw", "--ti", "2.6us"}).out);
  EXPECT_EQ(RunCli({"pulse", "--frq", "2KHZ"}).out, RunCli({"pulse", "--frq", "2kHz"}).out);
}

// Sending needs a port, and a port needs exactly one of start and stop. Waiting goes only with
// start, and stop takes no pulse values.
TEST(PulseCommand, StartStopAndWaitGoTogetherAsTheyShould) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"pulse", "--start"},
           {"pulse", "--stop"},
           {"pulse", "--port", "/dev/null"},
           {"pulse", "--port", "/dev/null", "--start", "--stop"},
           {"pulse", "--wait"},
           {"pulse", "--port", "/dev/null", "--stop", "--wait"},
           {"pulse", "--port", "/dev/null", "--stop", "--ti", "5"}}) {
    const auto r = RunCli(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_NE(r.err.find("--"), std::string::npos) << r.err;
  }
}

TEST(PulseCommand, PrintsFieldsRangeCountsAndCommand) {
  EXPECT_EQ(RunCli({"pulse"}).out,
            "Ti   500.000 us\n"
            "Tp   500.000 us\n"
            "Pw   50.000 %  (locked)\n"
            "Per  1000.000 us\n"
            "Frq  1000.000 Hz\n"
            "range  1 (0.25 us steps)\n"
            "counts Ti 1997, Tp 1997, burst 100 (continuous)\n"
            "START  allowed\n"
            "start command  33 F8 33 F8 9C FF 0A\n");
}

// The typed digits stay as they are and only the exponent moves, so no rounding creeps in. The
// last argument is the field's unit, and a bare time counts as us: 20000 in an ms field becomes
// 20000E-3. An exponent already typed is added to, so 1.5e2 s gives 2 + 6 = 8. The flag selects
// frequency units. An unknown unit or an absent number gives nullopt.
TEST(PulseCommand, FieldTextKeepsTheTypedNumberOrShiftsItsExponent) {
  EXPECT_EQ(FieldText("2.6", false, "us"), "2.6");
  EXPECT_EQ(FieldText("2.6us", false, "us"), "2.6");
  EXPECT_EQ(FieldText("20ms", false, "us"), "20E3");
  EXPECT_EQ(FieldText("20000", false, "ms"), "20000E-3");
  EXPECT_EQ(FieldText("1.5e2 s", false, "us"), "1.5E8");
  EXPECT_EQ(FieldText("2 kHz", true, "kHz"), "2");
  EXPECT_EQ(FieldText("0.3MHz", true, "Hz"), "0.3E6");
  EXPECT_EQ(FieldText("12 parsecs", false, "us"), std::nullopt);
  EXPECT_EQ(FieldText("ms", false, "us"), std::nullopt);
}

}  // namespace
}  // namespace ruva::cli
