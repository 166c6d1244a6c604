#pragma once
// Drives a TSimInstrument with a fake clock, as the poll loop of ruva-sim
// does: wake at every deadline the model names, collect what the line sends.

#include <cstdint>
#include <vector>

#include "sim/Instrument.h"
#include "sim/Scenes.h"

namespace ruva::sim::test {

inline constexpr TNanos kUs = 1'000;
inline constexpr TNanos kMs = 1'000'000;
inline constexpr TNanos kSecond = 1'000'000'000;

class TSimHarness {
 public:
  explicit TSimHarness(TScene scene, EFault fault = EFault::None)
      : m_sim(std::move(scene), fault) {}

  // Sends bytes back to back at the line's pace, the last one arriving at t.
  void SendEndingAt(const std::vector<std::uint8_t>& bytes, TNanos t) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const TNanos at = t - LineTimeNs(bytes.size() - 1 - i);
      RunUntil(at);
      m_sim.Receive({&bytes[i], 1}, at);
    }
  }

  // Runs the clock to t, waking at each deadline; returns the bytes that
  // arrived meanwhile (also kept in Received() with their arrival times).
  std::vector<std::uint8_t> RunUntil(TNanos t) {
    std::vector<std::uint8_t> got;
    while (m_now < t) {
      const auto deadline = m_sim.NextDeadline();
      m_now = (deadline && *deadline > m_now && *deadline < t) ? *deadline : t;
      for (std::uint8_t b : m_sim.TakeOutput(m_now)) {
        got.push_back(b);
        m_received.push_back(b);
        m_arrivals.push_back(m_now);
      }
    }
    return got;
  }

  TSimInstrument& Sim() { return m_sim; }
  TNanos Now() const { return m_now; }
  const std::vector<std::uint8_t>& Received() const { return m_received; }
  const std::vector<TNanos>& Arrivals() const { return m_arrivals; }

 private:
  TSimInstrument m_sim;
  TNanos m_now = 0;
  std::vector<std::uint8_t> m_received;
  std::vector<TNanos> m_arrivals;
};

inline std::vector<std::uint8_t> ArmBytes(std::uint8_t value, std::uint8_t mask,
                                          std::uint8_t divider, std::uint8_t range,
                                          std::uint8_t code, std::uint8_t mode) {
  return {value, mask, divider, range, code, code, mode};
}

inline const std::vector<std::uint8_t> kBreak = {0x00};

}  // namespace ruva::sim::test
