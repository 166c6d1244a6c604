#pragma once
// Opening an RFC 2217 port after the TCP connection is up: the offers, the
// server's answers, the line settings, each within the negotiation's time
// limit. Both programs run this one driver over their own socket (a poll()
// loop in ruva-cli, the event loop in the windows); the socket is reached
// through INetIo only, and the clock is passed in, so the whole exchange is
// tested on byte strings.
//
// A peer that never stops negotiating (more than kMostOptionRequests) and a
// peer that stops reading our answers are cut off, each with its own reason,
// so that neither can hold the program or fill its memory.

#include <cstdint>
#include <string>

#include "common/Result.h"
#include "link/Rfc2217.h"
#include "link/SerialPort.h"

namespace ruva::link {

// What a network port's socket offers the driver.
class INetIo {
 public:
  enum class EWrite : std::uint8_t { Ok, Broken, Stalled };
  // Queues all the bytes for the peer. Stalled: the peer has stopped taking
  // what we send (its queue would pass kNetMostQueuedBytes, or nothing left
  // for the output time-out).
  virtual EWrite Write(const std::uint8_t* data, std::size_t count) = 0;
  // What has arrived, without waiting: the count read, 0 when nothing waits,
  // -1 when the peer closed or the connection broke.
  virtual int Read(std::uint8_t* data, int max) = 0;

 protected:
  ~INetIo() = default;
};

// The most bytes a network port lets wait for a peer that does not read.
inline constexpr std::size_t kNetMostQueuedBytes = 64 * 1024;

// Writes what the client queued; fails with the reason when it cannot.
TStatus WriteClientOutput(TRfc2217Client& client, INetIo& io, const TNetPortName& name);
// Fails with the reason once the server has sent too many option requests.
TStatus OptionStormFailure(const TRfc2217Client& client, const TNetPortName& name);

class TRfc2217Handshake {
 public:
  enum class EState : std::uint8_t { Negotiating, Done, Failed };

  TRfc2217Handshake(TRfc2217Client& client, const TNetPortName& name)
      : m_client(client), m_name(name) {}

  // Queues the offers and the line settings; the time limit runs from nowMs.
  void Start(const TSerialSettings& settings, std::int64_t nowMs);
  // Writes what waits, reads what has arrived (at most a few reads, so that
  // one step stays short), answers it. Call again while Negotiating, when the
  // socket is readable or WaitMs() has passed.
  EState Step(INetIo& io, std::int64_t nowMs);
  // Until the time limit; 0 once it has passed.
  int WaitMs(std::int64_t nowMs) const;
  // Why it failed, in plain words (see link/NetPort.h).
  const std::string& Failure() const { return m_failure; }
  // From Start until Done: the round trip a wait for an answer adds.
  int RoundTripMs() const { return m_roundTripMs; }

 private:
  EState Fail(std::string why);

  TRfc2217Client& m_client;
  TNetPortName m_name;
  std::int64_t m_startMs = 0;
  EState m_state = EState::Negotiating;
  std::string m_failure;
  int m_roundTripMs = 0;
};

}  // namespace ruva::link
