#pragma once
// The stop conditions against the simulator's varying scene (the I2C scene;
// in every seventh capture the device at 0x50 does not acknowledge the first
// message's address, every eleventh has a 25 us glitch on CH2), as one table
// for the core, the window and ruva-cli. A row with decoders reads their
// lines (srd/DecoderLines.h): the window's choice (RUVA.DEC) and ruva-cli's -P
// name the same stack.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer/history/CaptureWatch.h"

namespace ruva::test {

namespace hist = ruva::analyzer::history;

struct TVaryingCase {
  const char* name;
  std::vector<std::string> cliArgs;  // the condition as ruva-cli capture's options
  hist::TStopCondition condition;
  std::vector<hist::EReportKind> reports;
  int clockIndex;  // 3: 10 us, 1: 2 us
  int max;         // captures at most
  int metAt;  // the capture that meets it, from 1; 0: none within max; -1: one, which is not known
  const char* met;           // part of the reason given
  const char* choice = "";   // the decoders as RUVA.DEC holds them; "" none
  const char* failure = "";  // part of the decoder's message when the decode fails (at capture 1)
};

inline constexpr const char* kNack50 = "A0 10100000  NACK";

inline const std::vector<TVaryingCase>& VaryingCases() {
  using hist::EReportKind;
  using hist::EStopKind;
  static const std::vector<TVaryingCase> cases{
      {"NackAtTheFirstMessage",
       {"--until", kNack50},
       {EStopKind::ReportMatch, kNack50, 0, 2},
       {},
       3,
       10,
       7,
       "ADDRESS[0]\t160 A0 10100000  NACK"},
      {"NackOnlyInTheI2cReport",
       {"--until", kNack50, "--report", "lcd"},
       {EStopKind::ReportMatch, kNack50, 0, 2},
       {EReportKind::Lcd},
       3,
       8,
       0,
       ""},
      // Nobody answers at 0x48 in every capture.
      {"AnyNackInEitherReport",
       {"--until", "NACK", "--report", "lcd", "--report", "i2c"},
       {EStopKind::ReportMatch, "NACK", 0, 2},
       {EReportKind::Lcd, EReportKind::I2c},
       3,
       5,
       1,
       "NACK"},
      {"ChangeStopsAtTheSecond",
       {"--until-change"},
       {EStopKind::Change, "", 0, 2},
       {},
       3,
       5,
       2,
       "differs from the capture before in its samples"},
      {"GlitchOnCh2",
       {"--glitch", "CH2:5"},
       {EStopKind::Glitch, "", 2, 5},
       {},
       3,
       12,
       11,
       "glitch on CH2"},
      // The glitch lasts 2 or 3 samples of 10 us.
      {"NoPulseShorterThanTwo",
       {"--glitch", "2:2"},
       {EStopKind::Glitch, "", 2, 2},
       {},
       3,
       12,
       0,
       ""},
      {"LiveLine", {"--dead-line", "CH0"}, {EStopKind::DeadLine, "", 0, 2}, {}, 3, 3, 0, ""},
      // CH7 changes every 7 ms; 2048 samples of 2 us miss its edges about every other capture.
      {"DeadLineInAShortCapture",
       {"--dead-line", "7", "--clock", "2 us"},
       {EStopKind::DeadLine, "", 7, 2},
       {},
       1,
       40,
       -1,
       "no edge on CH7"},
      // A decoder's line is "INSTANCE: TEXT" alone, in the window as in ruva-cli.
      {"DecoderLineAnchored",
       {"-P", "i2c", "--until", "^i2c-1: Address read: 50$"},
       {EStopKind::ReportMatch, "^i2c-1: Address read: 50$", 0, 2},
       {},
       3,
       3,
       1,
       "i2c-1: Address read: 50",
       "decoder i2c\n"},
      {"DecoderLinesHaveNoSampleOrTime",
       {"-P", "i2c", "--until", "^ |\t| us"},
       {EStopKind::ReportMatch, "^ |\t| us", 0, 2},
       {},
       3,
       3,
       0,
       "",
       "decoder i2c\n"},
      // Patterns that backtrack for ever in a backtracking engine end at once.
      {"NestedRepeatOnDecoderLines",
       {"-P", "i2c", "--until", "(.+)+#"},
       {EStopKind::ReportMatch, "(.+)+#", 0, 2},
       {},
       3,
       2,
       0,
       "",
       "decoder i2c\n"},
      {"NestedRepeatOnTheI2cReport",
       {"--until", "([^#]+)+#"},
       {EStopKind::ReportMatch, "([^#]+)+#", 0, 2},
       {},
       3,
       2,
       0,
       ""},
      // A decode that fails is never "not met".
      {"AFailingDecoderEndsTheRun",
       {"-P", "uart:rx=0:baudrate=0", "--until", "never"},
       {EStopKind::ReportMatch, "never", 0, 2},
       {},
       3,
       3,
       1,
       "",
       "decoder uart\nchannel rx 0\noption baudrate i 0\n",
       "ZeroDivisionError"},
  };
  return cases;
}

inline std::string CaseName(const testing::TestParamInfo<TVaryingCase>& info) {
  return info.param.name;
}

}  // namespace ruva::test
