#pragma once
// Builds sample buffers of bus traffic for the decoder tests and benchmarks.
// Each Put appends `n` samples with the given levels.

#include <cstdint>
#include <vector>

#include "analyzer/acquisition/AnalyzerState.h"

namespace ruva::analyzer::test {

// I2C on SCL = CH0, SDA = CH1. Every step is `q` samples long; a bit is SCL
// low with the old SDA, SCL low with the new SDA, then SCL high.
class TI2cWriter {
 public:
  explicit TI2cWriter(int q = 1) : m_q(q) {}

  std::vector<std::uint8_t>& Samples() { return m_samples; }
  int Size() const { return static_cast<int>(m_samples.size()); }
  bool Sda() const { return m_sda; }

  void Put(bool scl, bool sda, int n) {
    m_sda = sda;
    m_samples.insert(m_samples.end(), static_cast<std::size_t>(n),
                     static_cast<std::uint8_t>((scl ? 1 : 0) | (sda ? 2 : 0)));
  }
  // Both lines high up to (not including) sample n.
  void IdleUntil(int n) {
    if (n > Size()) Put(true, true, n - Size());
  }
  void Idle(int n) { Put(true, true, n); }
  // From SCL high and SDA high: SDA falls, then SCL falls.
  void Start() {
    Put(true, true, m_q);
    Put(true, false, m_q);
  }
  // From inside a message (SCL low follows a bit): SDA up while SCL is low,
  // SCL up, SDA falls.
  void RepeatedStart() {
    Put(false, m_sda, m_q);
    Put(false, true, m_q);
    Put(true, true, m_q);
    Put(true, false, m_q);
  }
  void Bit(bool b) {
    Put(false, m_sda, m_q);
    Put(false, b, m_q);
    Put(true, b, m_q);
  }
  void Frame(std::uint8_t byte, bool nack) {
    for (int i = 7; i >= 0; --i) Bit((byte >> i) & 1);
    Bit(nack);
  }
  // SDA low while SCL is low, SCL up, SDA rises; both lines stay high.
  void Stop() {
    Put(false, m_sda, m_q);
    Put(false, false, m_q);
    Put(true, false, m_q);
    Put(true, true, m_q);
  }
  // SCL low for a while after a STOP, SDA high.
  void ClockLow(int n) { Put(false, true, n); }

 private:
  int m_q;
  bool m_sda = true;
  std::vector<std::uint8_t> m_samples;
};

// LCD bus: E = CH0, RS = CH1, WR = CH2, D4..D7 = CH4..CH7.
class TLcdWriter {
 public:
  explicit TLcdWriter(int strobeWidth = 3) : m_width(strobeWidth) {}

  std::vector<std::uint8_t>& Samples() { return m_samples; }
  int Size() const { return static_cast<int>(m_samples.size()); }

  void Put(std::uint8_t value, int n) {
    m_samples.insert(m_samples.end(), static_cast<std::size_t>(n), value);
  }
  // Lines set one sample before E rises, E high `width` samples, held one after.
  void Nibble(bool rs, bool read, std::uint8_t nibble) {
    const auto lines = static_cast<std::uint8_t>((rs ? 2 : 0) | (read ? 4 : 0) | (nibble << 4));
    Put(lines, 1);
    Put(static_cast<std::uint8_t>(lines | 1), m_width);
    Put(lines, 1);
  }
  void Byte(bool rs, std::uint8_t byte) {
    Nibble(rs, false, byte >> 4);
    Nibble(rs, false, byte & 0x0F);
  }

 private:
  int m_width;
  std::vector<std::uint8_t> m_samples;
};

// A state with the samples copied in from sample 0 (the rest stays as `fill`),
// cursors and the time base set.
inline TAnalyzerState StateWith(const std::vector<std::uint8_t>& samples, int cursor1, int cursor2,
                                std::uint8_t sourceMode = 0, std::int32_t sampleTime = 10,
                                std::uint8_t fill = 0) {
  TAnalyzerState s;
  s.Samples.fill(fill);
  for (std::size_t i = 0; i < samples.size() && i < s.Samples.size(); ++i)
    s.Samples[i] = samples[i];
  s.Cursor1 = static_cast<std::int16_t>(cursor1);
  s.Cursor2 = static_cast<std::int16_t>(cursor2);
  s.SourceMode = sourceMode;
  s.SampleTime = sampleTime;
  return s;
}

}  // namespace ruva::analyzer::test
