#pragma once
// Sample buffers of UART, SPI, 1-Wire, NEC IR and I2C traffic for the
// protocol decoder tests, the fuzz seeds and the benchmarks. Times are in
// samples or in microseconds at a given sample period.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/decoders/BusWriter.h"

namespace ruva::analyzer::test {

// Levels of one line on bit `bit` of each sample; other bits stay as `rest`.
class TLineWriter {
 public:
  TLineWriter(int bit, double periodUs, std::uint8_t rest = 0xFF)
      : m_bit(bit), m_periodUs(periodUs), m_rest(rest) {}
  std::vector<std::uint8_t>& Samples() { return m_samples; }

  // The line at `level` for `us` microseconds (rounded on the running time).
  void Hold(bool level, double us) {
    m_timeUs += us;
    const auto until = static_cast<std::size_t>(std::lround(m_timeUs / m_periodUs));
    const auto v =
        static_cast<std::uint8_t>(level ? (m_rest | (1u << m_bit)) : (m_rest & ~(1u << m_bit)));
    while (m_samples.size() < until) m_samples.push_back(v);
  }
  // 8N1, least significant bit first, idle high.
  void UartByte(std::uint8_t b, int baud) {
    const double bitUs = 1e6 / baud;
    Hold(false, bitUs);
    for (int i = 0; i < 8; ++i) Hold((b >> i) & 1, bitUs);
    Hold(true, bitUs * 2);
  }
  // 1-Wire master side: reset with a presence pulse from the slave.
  void OneWireReset() {
    Hold(false, 500);
    Hold(true, 40);
    Hold(false, 120);
    Hold(true, 400);
  }
  void OneWireByte(std::uint8_t b) {
    for (int i = 0; i < 8; ++i) {
      const bool one = (b >> i) & 1;
      Hold(false, one ? 6 : 64);
      Hold(true, one ? 64 : 10);
    }
  }
  // NEC remote, demodulated and active low: leader, 32 bits, end burst.
  void NecFrame(std::uint8_t address, std::uint8_t command) {
    Hold(false, 9000);
    Hold(true, 4500);
    const std::uint8_t bytes[] = {address, static_cast<std::uint8_t>(~address), command,
                                  static_cast<std::uint8_t>(~command)};
    // 550 us bursts (not 562.5) so that a bit lasts whole samples at 50 us.
    for (std::uint8_t b : bytes)
      for (int i = 0; i < 8; ++i) {
        Hold(false, 550);
        Hold(true, (b >> i) & 1 ? 1700 : 550);
      }
    Hold(false, 550);
    Hold(true, 2000);
  }

 private:
  int m_bit;
  double m_periodUs;
  std::uint8_t m_rest;
  double m_timeUs = 0;
  std::vector<std::uint8_t> m_samples;
};

// SPI on CLK = CH0, MOSI = CH1, MISO = CH2, CS# = CH3, `q` samples a half bit.
inline std::vector<std::uint8_t> SpiSamples(int mode, bool withCs,
                                            const std::vector<std::pair<int, int>>& words,
                                            int q = 3) {
  const bool cpol = mode >= 2, cpha = mode & 1;
  std::vector<std::uint8_t> s;
  auto put = [&](bool clk, bool mosi, bool miso, bool cs, int n) {
    const auto v = static_cast<std::uint8_t>(clk | (mosi << 1) | (miso << 2) | (cs << 3));
    s.insert(s.end(), static_cast<std::size_t>(n), v);
  };
  put(cpol, true, true, true, 10);
  for (const auto& [mosi, miso] : words) {
    put(cpol, true, true, !withCs, q);
    for (int i = 7; i >= 0; --i) {
      const bool o = (mosi >> i) & 1, m = (miso >> i) & 1;
      if (!cpha) {
        put(cpol, o, m, !withCs, q);
        put(!cpol, o, m, !withCs, q);
      } else {
        put(!cpol, o, m, !withCs, q);
        put(cpol, o, m, !withCs, q);
      }
    }
    put(cpol, true, true, !withCs, q);
    put(cpol, true, true, true, 2 * q);
  }
  return s;
}

// A 24xx EEPROM at 0x50: a two-byte write at word address 0x10, then a
// random read of two bytes there.
inline std::vector<std::uint8_t> EepromSamples() {
  TI2cWriter bus(3);
  bus.Idle(20);
  bus.Start();
  bus.Frame(0xA0, false);
  bus.Frame(0x10, false);
  bus.Frame(0x42, false);
  bus.Frame(0x43, false);
  bus.Stop();
  bus.Idle(20);
  bus.Start();
  bus.Frame(0xA0, false);
  bus.Frame(0x10, false);
  bus.RepeatedStart();
  bus.Frame(0xA1, false);
  bus.Frame(0x42, false);
  bus.Frame(0x43, true);
  bus.Stop();
  bus.Idle(20);
  return bus.Samples();
}

// A state holding the samples (the rest at `fill`) with the clock of list
// position `clock` (0 = external) and source mode `mode`.
inline TAnalyzerState CaptureOf(const std::vector<std::uint8_t>& samples, std::uint8_t clock,
                                std::uint8_t mode = 0, std::uint8_t fill = 0xFF) {
  TAnalyzerState s = StateWith(samples, 0, kSampleCount - 1, mode, 10, fill);
  ApplyClockRow(s, clock);
  s.PreTriggerOffset = 1024;
  s.ViewLast = kSampleCount - 1;
  s.TriggerMask = 0xFF;
  s.TriggerValue = 0xFF;
  return s;
}

// `text` at 9600 8N1 on CH `bit` after 200 us of idle line, at 10 us a
// sample, under the clock of list position `clock`.
inline TAnalyzerState UartCapture(const std::string& text, std::uint8_t clock = 3, int bit = 0) {
  TLineWriter w(bit, 10);
  w.Hold(true, 200);
  for (char c : text) w.UartByte(static_cast<std::uint8_t>(c), 9600);
  return CaptureOf(w.Samples(), clock);
}

}  // namespace ruva::analyzer::test
