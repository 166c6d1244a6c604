/*
 * Answers what the inputs show at a given time and when CH0 next or last changes. The constructor
 * reduces one period to two ascending lists of table indices; the edge queries turn a time into a
 * quantum index, split it into period and offset, and binary-search the list. Nothing changes
 * after construction, so queries may come in any order.
 */
#include "sim/Scene.h"

#include <algorithm>

namespace ruva::sim {
namespace {

// Floor division: time runs into the negative before the simulator started.
TNanos FloorDiv(TNanos a, TNanos b) {
  const TNanos q = a / b;
  // Division truncates toward zero: -1 / 25000 gives 0, but the floor is -1.
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

TScene::TScene(std::vector<std::uint8_t> table, TNanos quantumNs)
    : m_table(std::move(table)), m_quantumNs(quantumNs) {
  if (m_table.empty() || m_quantumNs <= 0) {
    m_table.assign(1, 0x00);
    m_quantumNs = 1000;
  }
  const std::size_t n = m_table.size();
  for (std::size_t i = 0; i < n; ++i) {
    const bool now = m_table[i] & 1;
    // Adding n first keeps the unsigned index from wrapping at i = 0, which compares with the last
    // entry.
    const bool before = m_table[(i + n - 1) % n] & 1;
    if (now && !before) m_rising.push_back(static_cast<std::uint32_t>(i));
    if (!now && before) m_falling.push_back(static_cast<std::uint32_t>(i));
  }
}

std::uint8_t TScene::At(TNanos t) const {
  const TNanos n = static_cast<TNanos>(m_table.size());
  TNanos i = FloorDiv(t, m_quantumNs) % n;
  // The remainder keeps the dividend's sign, so -1 becomes n - 1.
  if (i < 0) i += n;
  return m_table[static_cast<std::size_t>(i)];
}

const std::vector<std::uint32_t>& TScene::Edges(EEdge edge) const {
  return edge == EEdge::Rising ? m_rising : m_falling;
}

std::optional<TNanos> TScene::EdgeAtOrAfter(TNanos t, EEdge edge) const {
  const auto& edges = Edges(edge);
  if (edges.empty()) return std::nullopt;
  const TNanos n = static_cast<TNanos>(m_table.size());
  // Quantum index of the first quantum starting at or after t.
  const TNanos q = FloorDiv(t + m_quantumNs - 1, m_quantumNs);
  TNanos period = FloorDiv(q, n);
  const TNanos offset = q - period * n;
  auto it = std::lower_bound(edges.begin(), edges.end(), static_cast<std::uint32_t>(offset));
  // Past this period's last edge, the next period's first one follows.
  if (it == edges.end()) {
    ++period;
    it = edges.begin();
  }
  return (period * n + static_cast<TNanos>(*it)) * m_quantumNs;
}

std::optional<TNanos> TScene::EdgeAtOrBefore(TNanos t, EEdge edge) const {
  const auto& edges = Edges(edge);
  if (edges.empty()) return std::nullopt;
  const TNanos n = static_cast<TNanos>(m_table.size());
  // Quantum index of the last quantum starting at or before t.
  const TNanos q = FloorDiv(t, m_quantumNs);
  // With 256 quanta of 20000 ns and rising edges at odd indices, t = -1 gives period -1, offset
  // 255 and the edge at -20000.
  TNanos period = FloorDiv(q, n);
  const TNanos offset = q - period * n;
  auto it = std::upper_bound(edges.begin(), edges.end(), static_cast<std::uint32_t>(offset));
  if (it == edges.begin()) {
    --period;
    it = edges.end();
  }
  --it;
  return (period * n + static_cast<TNanos>(*it)) * m_quantumNs;
}

}  // namespace ruva::sim
