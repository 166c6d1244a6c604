#pragma once
// What a port has received and not yet handed over. At most holdLimit bytes
// are held, and at most holdLimit kept between two sends (the instrument
// answers a command with one reply); the surplus is dropped and counted. A
// port that hands each read over at once holds nothing, and only the bound
// since the last send applies.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruva::link {

class THeldInput {
 public:
  // The port opens: nothing held, nothing dropped yet.
  void Reset(std::size_t holdLimit) {
    m_limit = holdLimit;
    m_held.clear();
    m_dropped = 0;
    m_sinceSend = 0;
  }
  void Reserve() { m_held.reserve(m_limit); }
  void Clear() { m_held.clear(); }
  void CommandSent() { m_sinceSend = 0; }

  // Keeps what fits; true when some of it was dropped.
  bool Take(const std::uint8_t* data, std::size_t size) {
    const std::size_t heldRoom = m_limit - std::min(m_limit, m_held.size());
    const std::size_t sendRoom = m_limit - std::min(m_limit, m_sinceSend);
    const std::size_t kept = std::min({heldRoom, sendRoom, size});
    m_held.insert(m_held.end(), data, data + kept);
    m_sinceSend += kept;
    if (size == kept) return false;
    m_dropped += size - kept;
    return true;
  }

  // Takes out the next chunk of at most maxSize bytes (the held bytes are at
  // most holdLimit, so moving the rest down stays cheap).
  std::vector<std::uint8_t> Next(std::size_t maxSize) {
    const std::size_t n = std::min(maxSize, m_held.size());
    std::vector<std::uint8_t> chunk(m_held.begin(),
                                    m_held.begin() + static_cast<std::ptrdiff_t>(n));
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(n));
    return chunk;
  }

  bool Empty() const { return m_held.empty(); }
  std::size_t Held() const { return m_held.size(); }
  std::uint64_t Dropped() const { return m_dropped; }

 private:
  std::vector<std::uint8_t> m_held;
  std::size_t m_limit = 0;
  std::size_t m_sinceSend = 0;
  std::uint64_t m_dropped = 0;
};

}  // namespace ruva::link
