#pragma once
// The I2C bus analyzer: SCL on CH0, SDA on CH1 (bit 0 and bit 1 of a sample,
// 1 = high); the other channels are ignored.
//
// The scan walks the samples from the lower to the higher cursor, one
// SCL-high phase at a time, and reads each phase by what SDA did in it:
//   SDA fell                      START (RESTART while a message is open)
//   SDA rose                      STOP
//   SDA steady, message open      one data bit of that level
//   SDA steady, no message        nothing
// Nine data bits make a frame: eight bits MSB first and the acknowledge bit
// (0 = ACK). The first frame after a START or RESTART is the address.
//
// A phase in which SDA changes twice or more (a bus idling high between
// messages puts a STOP and the next START into one SCL-high phase) is read
// change by change instead: every SDA fall is a START or RESTART and every
// rise a STOP, each at the sample where SDA takes its new level. A phase with
// at most one change reads as above.
//
// The sample number of a phase's event is the first SCL-low sample after it,
// or the range's last sample when SCL is still high there. A phase cut by the
// end of the buffer, or still high at sample 2047, is not evaluated; a phase
// may read one sample past the higher cursor to find its end.
//
// Every event also spans samples first..last for drawing: a condition from
// the first SCL-high sample of its phase (the SDA change itself when a phase
// holds several) to its event sample; a bit from its phase's first SCL-high
// sample to its event sample; a byte from its first bit's start to its
// acknowledge bit's end.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/acquisition/Capture.h"

namespace ruva::analyzer::decoders {

enum class EI2cEvent : std::uint8_t { Start, Restart, Stop, Byte };

// Where one bit of a frame was read: its SCL-high phase.
struct TI2cSpan {
  std::int16_t first = 0;
  std::int16_t last = 0;
  bool operator==(const TI2cSpan&) const = default;
};

struct TI2cEvent {
  EI2cEvent kind = EI2cEvent::Start;
  std::int16_t sample = 0;         // Start, Restart, Stop: the event's sample number
  std::int16_t count = 0;          // Start: start count; Stop: stop count (both from 1)
  std::int16_t frame = 0;          // Byte: 0 = address frame, then data bytes 1, 2, ...
  std::uint8_t value = 0;          // Byte: the eight data bits
  bool nack = false;               // Byte: the acknowledge bit was 1
  bool read = false;               // Byte: the message's address byte had bit 0 set
  TI2cSpan span;                   // the samples the event covers (see above)
  std::array<TI2cSpan, 9> bits{};  // Byte: bits 7..0, then the acknowledge bit
  // Equal by what the report shows; span and bits are not compared.
  bool operator==(const TI2cEvent& o) const {
    return kind == o.kind && sample == o.sample && count == o.count && frame == o.frame &&
           value == o.value && nack == o.nack && read == o.read;
  }
};

// The events between the cursors, in bus order; none when the cursors are equal.
std::vector<TI2cEvent> DecodeI2c(const TAnalyzerState& s);
// The events of the samples in the range (clamped into the buffer).
std::vector<TI2cEvent> DecodeI2c(const TCapture& c, TSampleRange range);

// The report as the pane shows it, one string per line without line ends:
// "* I2C-ANALYZER", "* SCLK=CH0 SDAT=CH1", "", the event lines, "", "* END".
// Equal cursors give the first three lines only.
std::vector<std::string> I2cReportLines(const TAnalyzerState& s);
// The report of the range, whatever the cursors (never the header only).
std::vector<std::string> I2cReportLines(const TCapture& c, TSampleRange range);

// One event's line (for a STOP without the empty line that follows it).
std::string I2cEventLine(const TAnalyzerState& s, const TI2cEvent& e);
std::string I2cEventLine(const TCapture& c, const TI2cEvent& e);

}  // namespace ruva::analyzer::decoders
