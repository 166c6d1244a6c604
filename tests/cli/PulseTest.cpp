// ruva-cli pulse: the worked examples of the timing model, through the
// generator's own core, and what the command prints.

#include <gtest/gtest.h>

#include "cli/CliFixture.h"
#include "cli/PulseCommand.h"
#include "cli/PulseSetup.h"

namespace ruva::cli {
namespace {

using EF = ruva::pulsegen::EValueField;
using ELock = ruva::pulsegen::ELock;
using ruva::test::RunCli;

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
  for (const std::string& line : e.lines)
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\nin:\n" << r.out;
  EXPECT_NE(r.out.find("counts Ti " + std::to_string(e.countTi) + ", Tp " +
                       std::to_string(e.countTp) + ","),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("range  " + std::to_string(e.range) + " "), std::string::npos) << r.out;
}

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
        Example{"LockPerTi20000Refused",
                {"--lock", "per", "--ti", "20000"},
                1997,
                1997,
                1,
                {"START  refused: a time has no count in the range", "start command  none"}},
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
                {"start command  33 F8 33 F8 01 00 0B"}}),
    [](const auto& info) { return std::string(info.param.name); });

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
