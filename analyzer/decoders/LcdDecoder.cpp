#include "analyzer/decoders/LcdDecoder.h"

#include <algorithm>
#include <string_view>

#include "analyzer/decoders/NativeWiring.h"
#include "analyzer/decoders/ReportText.h"

namespace ruva::analyzer::decoders {

namespace {

// ---- Output table ----------------------------------------------------------
//   header   "* LCD 4-Bit-Mode" / "* E=CH0, RS=CH1, WR=CH2, D4..D7=CH4..CH7" / ""
//   strobe   " Rd."|" Wr."  "DATA"|"CTRL"  "-Reg.:0x" H  [ " \"" c "\"" ]
//   end      "" / "* END"
constexpr std::string_view kHeader[] = {"* LCD 4-Bit-Mode",
                                        "* E=CH0, RS=CH1, WR=CH2, D4..D7=CH4..CH7", ""};
constexpr std::string_view kRead = " Rd.";
constexpr std::string_view kWrite = " Wr.";
constexpr std::string_view kData = "DATA";
constexpr std::string_view kCtrl = "CTRL";
constexpr std::string_view kRegister = "-Reg.:0x";
constexpr std::string_view kEnd[] = {"", "* END"};

// ---- Bus lines -------------------------------------------------------------

bool E(std::uint8_t sample) { return Level(sample, kLcdE); }
bool Rs(std::uint8_t sample) { return Level(sample, kLcdRs); }
bool Wr(std::uint8_t sample) { return Level(sample, kLcdRw); }
std::uint8_t Nibble(std::uint8_t sample) { return (sample >> kLcdD4) & 0x0F; }
bool Printable(int byte) { return byte >= 32 && byte <= 126; }

// How a run of E-high samples counts.
enum class EStrobeMode : std::uint8_t {
  PerPulse,   // one strobe per run, read from its first sample
  PerSample,  // external clock, rising edge: every E-high sample
};

class TLcdScan {
 public:
  TLcdScan(const std::array<std::uint8_t, kSampleCount>& samples, TSourceMode mode,
           TReportRange range, std::vector<TLcdStrobe>& out)
      : m_samples(samples),
        m_range(range),
        m_mode(mode == TSourceMode::ExtClockRising ? EStrobeMode::PerSample
                                                   : EStrobeMode::PerPulse),
        m_out(out) {}

  void Run() {
    m_pos = m_range.first;
    do {
      SeekStrobe();
      const bool strobe = m_pos < kSampleCount && E(m_samples[m_pos]);
      if (strobe) Read(m_samples[m_pos]);
      PassStrobe();
      if (strobe) {
        // PassStrobe stops on the first E-low sample or one past the range.
        const int last = m_mode == EStrobeMode::PerSample
                             ? m_pos - 1
                             : std::max(m_pos - 1, static_cast<int>(m_out.back().sample));
        m_out.back().last = static_cast<std::int16_t>(last);
      }
    } while (m_pos <= m_range.last);
  }

 private:
  // Waits for E to rise; stops at the first E-high sample or one past the range.
  void SeekStrobe() {
    while (m_pos <= m_range.last && !E(m_samples[m_pos])) ++m_pos;
  }

  // Waits for E to fall again, or steps one sample with the per-sample clock.
  void PassStrobe() {
    if (m_mode == EStrobeMode::PerSample) {
      ++m_pos;
      return;
    }
    while (m_pos <= m_range.last && E(m_samples[m_pos])) ++m_pos;
  }

  void Read(std::uint8_t sample) {
    m_previous = m_current;
    m_current = Nibble(sample);
    TLcdStrobe strobe{.sample = static_cast<std::int16_t>(m_pos),
                      .read = Wr(sample),
                      .data = Rs(sample),
                      .nibble = m_current};
    m_dataCount = strobe.data ? static_cast<std::int16_t>(m_dataCount + 1) : 0;
    if (m_dataCount > 0 && m_dataCount % 2 == 0) {
      strobe.byte = m_previous * 16 + m_current;
      strobe.byteFirst = m_previousSample;
    }
    m_previousSample = strobe.sample;
    m_out.push_back(strobe);
  }

  const std::array<std::uint8_t, kSampleCount>& m_samples;
  const TReportRange m_range;
  const EStrobeMode m_mode;
  std::vector<TLcdStrobe>& m_out;
  int m_pos = 0;
  std::int16_t m_dataCount = 0;       // DATA strobes since the last CTRL strobe
  std::uint8_t m_current = 0;         // nibble of the latest strobe
  std::uint8_t m_previous = 0;        // nibble of the strobe before it
  std::int16_t m_previousSample = 0;  // where the strobe before it began
};

}  // namespace

std::vector<TLcdStrobe> DecodeLcd(const TAnalyzerState& s) {
  std::vector<TLcdStrobe> strobes;
  if (const auto range = ReportRange(s)) TLcdScan(s.Samples, ModeOf(s), *range, strobes).Run();
  return strobes;
}

std::vector<TLcdStrobe> DecodeLcd(const TCapture& c, TSampleRange range) {
  std::vector<TLcdStrobe> strobes;
  TLcdScan(c.samples, c.mode, InBuffer(range), strobes).Run();
  return strobes;
}

std::string LcdStrobeLine(const TLcdStrobe& strobe) {
  std::string line;
  line.append(strobe.read ? kRead : kWrite)
      .append(strobe.data ? kData : kCtrl)
      .append(kRegister)
      .push_back(HexDigit(strobe.nibble));
  if (strobe.byte >= 0 && Printable(strobe.byte))
    line.append(" \"").append(1, static_cast<char>(strobe.byte)).append("\"");
  return line;
}

std::vector<std::string> LcdReportLines(const TAnalyzerState& s) {
  const auto range = ReportRange(s);
  if (!range) return {std::begin(kHeader), std::end(kHeader)};
  return LcdReportLines(CaptureOf(s), *range);
}

std::vector<std::string> LcdReportLines(const TCapture& c, TSampleRange range) {
  std::vector<std::string> lines(std::begin(kHeader), std::end(kHeader));
  for (const TLcdStrobe& strobe : DecodeLcd(c, range)) lines.push_back(LcdStrobeLine(strobe));
  lines.insert(lines.end(), std::begin(kEnd), std::end(kEnd));
  return lines;
}

}  // namespace ruva::analyzer::decoders
