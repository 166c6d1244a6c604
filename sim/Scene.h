#pragma once
// TScene: the eight input lines of the simulated instrument as a pure function
// of simulated time.
//
// A scene is one period of samples at a fixed quantum: the inputs hold
// Table()[i] during [i * quantum, (i + 1) * quantum) and repeat with the
// period Table().size() * quantum, forward and backward in time, so any time
// (negative too) has a value. Bit n of a value is channel CHn, 1 = high.
//
// Because a scene is periodic and piecewise constant, "when does CH0 next rise"
// has an exact answer, which the external clock and the external trigger need.

#include <cstdint>
#include <optional>
#include <vector>

namespace ruva::sim {

using TNanos = std::int64_t;  // simulated time, ns since the simulator started

enum class EEdge : std::uint8_t { Rising, Falling };

class TScene {
 public:
  // table must not be empty and quantumNs must be > 0; otherwise the scene is a
  // constant 0x00 with a 1 µs quantum.
  TScene(std::vector<std::uint8_t> table, TNanos quantumNs);

  std::uint8_t At(TNanos t) const;
  TNanos QuantumNs() const { return m_quantumNs; }
  TNanos PeriodNs() const { return m_quantumNs * static_cast<TNanos>(m_table.size()); }
  const std::vector<std::uint8_t>& Table() const { return m_table; }

  // The first time >= t at which CH0 makes the edge; nullopt when CH0 never
  // makes it (a constant CH0).
  std::optional<TNanos> EdgeAtOrAfter(TNanos t, EEdge edge) const;
  // The last time <= t at which CH0 made the edge; nullopt as above.
  std::optional<TNanos> EdgeAtOrBefore(TNanos t, EEdge edge) const;

 private:
  const std::vector<std::uint32_t>& Edges(EEdge edge) const;

  std::vector<std::uint8_t> m_table;
  TNanos m_quantumNs;
  // Table indices i at which CH0 changes from Table()[i - 1] (cyclic), sorted.
  std::vector<std::uint32_t> m_rising;
  std::vector<std::uint32_t> m_falling;
};

}  // namespace ruva::sim
