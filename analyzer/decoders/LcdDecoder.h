#pragma once
// The LCD 4-bit bus analyzer for a character display controller: E on CH0,
// RS on CH1 (1 = data register), WR on CH2 (1 = read), D4..D7 on CH4..CH7
// (the nibble of a sample is its upper four bits); CH3 is ignored.
//
// Every E strobe becomes one line: direction, register and nibble. A run of
// E-high samples is one strobe, read from its first sample; with the external
// clock on its rising edge (source mode 1) every E-high sample is a strobe of
// its own. A strobe whose first sample is the one right after the higher
// cursor is still read, if the buffer holds it.
//
// Data nibbles pair up: every second DATA strobe since the last CTRL strobe
// closes a byte (the first nibble is the high one), shown as a character when
// it is printable ASCII (32..126). A CTRL strobe restarts the pairing; control
// nibbles never pair.

#include <cstdint>
#include <string>
#include <vector>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/acquisition/Capture.h"

namespace ruva::analyzer::decoders {

struct TLcdStrobe {
  std::int16_t sample = 0;  // the sample the strobe was read from
  bool read = false;        // WR high
  bool data = false;        // RS high: data register, else control
  std::uint8_t nibble = 0;  // D7..D4 as 0..15
  int byte = -1;            // the byte this nibble closes, or -1
  // For drawing: the strobe's last E-high sample (its first is `sample`), and
  // where the byte it closes began (the first nibble's sample), else -1.
  std::int16_t last = 0;
  std::int16_t byteFirst = -1;
  // Equal by what the report shows; last and byteFirst are not compared.
  bool operator==(const TLcdStrobe& o) const {
    return sample == o.sample && read == o.read && data == o.data && nibble == o.nibble &&
           byte == o.byte;
  }
};

// The strobes between the cursors; none when the cursors are equal.
std::vector<TLcdStrobe> DecodeLcd(const TAnalyzerState& s);
// The strobes of the samples in the range (clamped into the buffer).
std::vector<TLcdStrobe> DecodeLcd(const TCapture& c, TSampleRange range);

// The report as the pane shows it, one string per line without line ends:
// "* LCD 4-Bit-Mode", "* E=CH0, RS=CH1, WR=CH2, D4..D7=CH4..CH7", "", one
// line per strobe, "", "* END". Equal cursors give the first three only.
std::vector<std::string> LcdReportLines(const TAnalyzerState& s);
// The report of the range, whatever the cursors (never the header only).
std::vector<std::string> LcdReportLines(const TCapture& c, TSampleRange range);

std::string LcdStrobeLine(const TLcdStrobe& strobe);

}  // namespace ruva::analyzer::decoders
