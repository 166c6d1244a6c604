#include "analyzer/decoders/I2cDecoder.h"

#include <string_view>

#include "analyzer/decoders/NativeWiring.h"
#include "analyzer/decoders/ReportText.h"

namespace ruva::analyzer::decoders {

namespace {

// ---- Output table ----------------------------------------------------------
// TAB is the tab character; numbers are decimal without leading zeros.
//   header    "* I2C-ANALYZER" / "* SCLK=CH0 SDAT=CH1" / ""
//   START     " START[" start count "]" TAB "@ " time
//   RESTART   " RESTART" TAB "@ " time
//   STOP      " STOP [" stop count "]" TAB "@ " time, then an empty line
//   byte      label TAB ddd " " HH " " bbbbbbbb "  " ACK|NACK
//   label     "  ADDRESS[0]" | "  Wr.BYTE[" n "]" | "  Rd.BYTE[" n "]"
//   end       "" / "* END"
constexpr std::string_view kHeader[] = {"* I2C-ANALYZER", "* SCLK=CH0 SDAT=CH1", ""};
constexpr std::string_view kStartHead = " START[";
constexpr std::string_view kRestartHead = " RESTART";
constexpr std::string_view kStopHead = " STOP [";
constexpr std::string_view kCountClose = "]";
constexpr std::string_view kAt = "\t@ ";
constexpr std::string_view kAddressLabel = "  ADDRESS[0]";
constexpr std::string_view kWriteLabel = "  Wr.BYTE[";
constexpr std::string_view kReadLabel = "  Rd.BYTE[";
constexpr std::string_view kAck = "ACK";
constexpr std::string_view kNack = "NACK";
constexpr std::string_view kEnd[] = {"", "* END"};

// ---- Bus lines -------------------------------------------------------------

bool Scl(std::uint8_t sample) { return Level(sample, kI2cScl); }
bool Sda(std::uint8_t sample) { return Level(sample, kI2cSda); }

enum class EBusState : std::uint8_t {
  Idle,       // no START yet, or a STOP since the last one
  InMessage,  // a START has been seen and no STOP since
};

// One SCL-high phase as the scan followed it.
struct TPhase {
  int firstHigh = 0;    // first sample with SCL high
  int lastCounted = 0;  // last sample whose SDA the phase reads
  bool sdaAtStart = false;
  bool sdaAtEnd = false;
  int sdaChanges = 0;   // SDA changes from firstHigh to lastCounted
  int eventSample = 0;  // first SCL-low sample after it, or the range's end
};

class TI2cScan {
 public:
  TI2cScan(const std::array<std::uint8_t, kSampleCount>& samples, TReportRange range,
           std::vector<TI2cEvent>& out)
      : m_samples(samples), m_range(range), m_out(out) {}

  void Run() {
    m_pos = m_range.first;
    for (;;) {
      TPhase phase;
      if (!SeekClockHigh(phase)) return;
      if (!FollowClockHigh(phase)) return;
      Evaluate(phase);
      if (m_pos > m_range.last) return;
    }
  }

 private:
  // Waits for SCL to rise, inside the range. False when the range ends with
  // SCL low: nothing more can happen on the bus.
  bool SeekClockHigh(TPhase& phase) {
    std::uint8_t sample = 0;
    do {
      sample = m_samples[m_pos++];
    } while (!Scl(sample) && m_pos <= m_range.last);
    if (!Scl(sample)) return false;
    phase.firstHigh = m_pos - 1;
    phase.sdaAtStart = Sda(sample);
    return true;
  }

  // Waits for SCL to fall, watching SDA, up to the range's end; the first
  // step may look one sample past the higher cursor. False when the phase
  // reaches the buffer's end: what it means cannot be known.
  bool FollowClockHigh(TPhase& phase) {
    if (m_pos == kSampleCount) return false;  // SCL rose on the buffer's last sample
    bool previous = phase.sdaAtStart;
    std::uint8_t sample = 0;
    do {
      sample = m_samples[m_pos];
      phase.lastCounted = m_pos - 1;
      phase.sdaAtEnd = Sda(m_samples[m_pos - 1]);
      if (phase.sdaAtEnd != previous) ++phase.sdaChanges;
      previous = phase.sdaAtEnd;
      ++m_pos;
    } while (Scl(sample) && m_pos <= m_range.last);
    if (m_pos > kSampleCount - 1) return false;
    phase.eventSample = m_pos - 1;
    return true;
  }

  void Evaluate(const TPhase& p) {
    if (p.sdaChanges >= 2) {
      EachChange(p);
    } else if (SdaFell(p)) {
      Start(p.eventSample, p.firstHigh);  // SDA falls while SCL is high
    } else if (SdaRose(p)) {
      Stop(p.eventSample, p.firstHigh);  // SDA rises while SCL is high
    } else if (m_bus == EBusState::InMessage) {
      DataBit(p.sdaAtEnd, Span(p.firstHigh, p.eventSample));  // SDA steady: one bit
    }
  }

  static bool SdaFell(const TPhase& p) { return p.sdaAtStart && !p.sdaAtEnd; }
  static bool SdaRose(const TPhase& p) { return !p.sdaAtStart && p.sdaAtEnd; }

  // Several SDA changes under one SCL-high phase: each is a condition of its
  // own, at the sample where SDA takes its new level.
  void EachChange(const TPhase& p) {
    for (int k = p.firstHigh + 1; k <= p.lastCounted; ++k) {
      const bool now = Sda(m_samples[k]);
      if (now == Sda(m_samples[k - 1])) continue;
      if (now)
        Stop(k, k);
      else
        Start(k, k);
    }
  }

  static TI2cSpan Span(int first, int last) {
    return {static_cast<std::int16_t>(first), static_cast<std::int16_t>(last)};
  }

  void Start(int sample, int first) {
    TI2cEvent e{.kind = EI2cEvent::Restart,
                .sample = static_cast<std::int16_t>(sample),
                .span = Span(first, sample)};
    if (m_bus != EBusState::InMessage) {
      e.kind = EI2cEvent::Start;
      e.count = ++m_startCount;
    }
    m_out.push_back(e);
    m_bitCount = 0;
    m_shift = 0;
    m_byteCount = 0;
    m_bus = EBusState::InMessage;
  }

  // Bit count, shift register and byte count stay; the next START clears them.
  void Stop(int sample, int first) {
    m_bus = EBusState::Idle;
    TI2cEvent e{.kind = EI2cEvent::Stop,
                .sample = static_cast<std::int16_t>(sample),
                .count = ++m_stopCount,
                .span = Span(first, sample)};
    m_out.push_back(e);
  }

  void DataBit(bool level, TI2cSpan where) {
    if (m_bitCount < 8 && level) m_shift |= static_cast<std::uint8_t>(0x80u >> m_bitCount);
    m_bits[m_bitCount] = where;
    if (++m_bitCount < 9) return;
    // The ninth bit is the acknowledge: SDA low = ACK.
    m_bitCount = 0;
    ++m_byteCount;
    if (m_byteCount == 1) m_write = (m_shift & 0x01) == 0;
    TI2cEvent e{.kind = EI2cEvent::Byte,
                .frame = static_cast<std::int16_t>(m_byteCount - 1),
                .value = m_shift,
                .nack = level,
                .read = !m_write,
                .span = {m_bits[0].first, where.last},
                .bits = m_bits};
    m_out.push_back(e);
    m_shift = 0;
  }

  const std::array<std::uint8_t, kSampleCount>& m_samples;
  const TReportRange m_range;
  std::vector<TI2cEvent>& m_out;
  int m_pos = 0;
  EBusState m_bus = EBusState::Idle;
  std::int16_t m_startCount = 0;
  std::int16_t m_stopCount = 0;
  std::uint8_t m_bitCount = 0;       // bits of the current frame, 0..8
  std::uint8_t m_shift = 0;          // first bit received in bit 7
  std::int16_t m_byteCount = 0;      // frames since the last START or RESTART
  bool m_write = false;              // from the address byte: bit 0 is 0
  std::array<TI2cSpan, 9> m_bits{};  // where the current frame's bits were read
};

std::string BitsText(std::uint8_t v) {
  std::string bits(8, '0');
  for (int i = 0; i < 8; ++i)
    if (v & (0x80u >> i)) bits[i] = '1';
  return bits;
}

}  // namespace

std::vector<TI2cEvent> DecodeI2c(const TAnalyzerState& s) {
  std::vector<TI2cEvent> events;
  if (const auto range = ReportRange(s)) TI2cScan(s.Samples, *range, events).Run();
  return events;
}

std::vector<TI2cEvent> DecodeI2c(const TCapture& c, TSampleRange range) {
  std::vector<TI2cEvent> events;
  TI2cScan(c.samples, InBuffer(range), events).Run();
  return events;
}

std::string I2cEventLine(const TAnalyzerState& s, const TI2cEvent& e) {
  return I2cEventLine(CaptureOf(s), e);
}

std::string I2cEventLine(const TCapture& s, const TI2cEvent& e) {
  std::string line;
  switch (e.kind) {
    case EI2cEvent::Start:
      return line.append(kStartHead)
          .append(std::to_string(e.count))
          .append(kCountClose)
          .append(kAt)
          .append(EventTimeText(s, e.sample));
    case EI2cEvent::Restart:
      return line.append(kRestartHead).append(kAt).append(EventTimeText(s, e.sample));
    case EI2cEvent::Stop:
      return line.append(kStopHead)
          .append(std::to_string(e.count))
          .append(kCountClose)
          .append(kAt)
          .append(EventTimeText(s, e.sample));
    case EI2cEvent::Byte:
      if (e.frame == 0)
        line.append(kAddressLabel);
      else
        line.append(e.read ? kReadLabel : kWriteLabel)
            .append(std::to_string(e.frame))
            .append(kCountClose);
      return line.append("\t")
          .append(ZeroPadded(e.value, 3))
          .append(" ")
          .append({HexDigit(e.value >> 4), HexDigit(e.value)})
          .append(" ")
          .append(BitsText(e.value))
          .append("  ")
          .append(e.nack ? kNack : kAck);
  }
  return line;
}

std::vector<std::string> I2cReportLines(const TAnalyzerState& s) {
  const auto range = ReportRange(s);
  if (!range) return {std::begin(kHeader), std::end(kHeader)};
  return I2cReportLines(CaptureOf(s), *range);
}

std::vector<std::string> I2cReportLines(const TCapture& c, TSampleRange range) {
  std::vector<std::string> lines(std::begin(kHeader), std::end(kHeader));
  for (const TI2cEvent& e : DecodeI2c(c, range)) {
    lines.push_back(I2cEventLine(c, e));
    if (e.kind == EI2cEvent::Stop) lines.emplace_back();
  }
  lines.insert(lines.end(), std::begin(kEnd), std::end(kEnd));
  return lines;
}

}  // namespace ruva::analyzer::decoders
