#pragma once
// What a port has received and not yet handed over. At most holdLimit bytes
// are held, and at most holdLimit kept between two sends (the instrument
// answers a command with one reply); the surplus is dropped and counted.

#include <QByteArray>
#include <algorithm>
#include <cstdint>

namespace ruva::platform {

class THeldInput {
 public:
  // The port opens: nothing held, nothing dropped yet.
  void Reset(qsizetype holdLimit) {
    m_limit = holdLimit;
    m_held.clear();
    m_dropped = 0;
    m_sinceSend = 0;
  }
  void Reserve() { m_held.reserve(m_limit); }
  void Clear() { m_held.clear(); }
  void CommandSent() { m_sinceSend = 0; }

  // Keeps what fits; true when some of it was dropped.
  bool Take(const char* data, qsizetype size) {
    const qsizetype room =
        std::max<qsizetype>(0, std::min<qsizetype>(m_limit - m_held.size(), m_limit - m_sinceSend));
    const qsizetype kept = std::min(room, size);
    m_held.append(data, kept);
    m_sinceSend += kept;
    if (size == kept) return false;
    m_dropped += static_cast<std::uint64_t>(size - kept);
    return true;
  }

  // Takes out the next chunk of at most maxSize bytes.
  QByteArray Next(qsizetype maxSize) {
    const QByteArray chunk = m_held.left(maxSize);
    m_held.remove(0, chunk.size());
    return chunk;
  }

  bool Empty() const { return m_held.isEmpty(); }
  std::uint64_t Dropped() const { return m_dropped; }

 private:
  QByteArray m_held;
  qsizetype m_limit = 0;
  qsizetype m_sinceSend = 0;
  std::uint64_t m_dropped = 0;
};

}  // namespace ruva::platform
