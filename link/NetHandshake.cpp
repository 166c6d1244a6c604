/*
 * Drives the opening of an RFC 2217 port as a state machine that the caller steps. Start queues
 * the offers in the client; each Step then writes the queued output, feeds arrived bytes to the
 * client and writes its answers. The free functions report a failed write or too many option
 * requests as a status, which Step turns into the Failed state and its text. Done and Failed hold
 * until the next Start.
 */
#include "link/NetHandshake.h"

#include <algorithm>

#include "link/NetPort.h"

namespace ruva::link {

TStatus WriteClientOutput(TRfc2217Client& client, INetIo& io, const TNetPortName& name) {
  if (!client.HasOutput()) return Done();
  const auto out = client.TakeOutput();
  switch (io.Write(out.data(), out.size())) {
    case INetIo::EWrite::Ok:
      return Done();
    case INetIo::EWrite::Stalled:
      return ruva::Fail(NetStoppedReadingText(name));
    case INetIo::EWrite::Broken:
      break;
  }
  return ruva::Fail(NetClosedText(name));
}

TStatus OptionStormFailure(const TRfc2217Client& client, const TNetPortName& name) {
  // The limit itself still passes; the first request above it fails.
  if (client.OptionRequests() > kMostOptionRequests)
    return ruva::Fail(NetKeepsNegotiatingText(name));
  return Done();
}

void TRfc2217Handshake::Start(const TSerialSettings& settings, std::int64_t nowMs) {
  m_startMs = nowMs;
  m_state = EState::Negotiating;
  m_failure.clear();
  m_client.Start(static_cast<std::uint32_t>(settings.baud),
                 static_cast<std::uint8_t>(settings.dataBits));
}

TRfc2217Handshake::EState TRfc2217Handshake::Fail(std::string why) {
  m_failure = std::move(why);
  m_state = EState::Failed;
  return m_state;
}

int TRfc2217Handshake::WaitMs(std::int64_t nowMs) const {
  // The subtraction stays in 64 bits until the clamp has bounded it. With a start at 1000 and a
  // limit of 5000, a clock of 4000 leaves 2000 ms and one of 7000 gives 0.
  return static_cast<int>(std::clamp<std::int64_t>(m_startMs + kNetNegotiationTimeoutMs - nowMs, 0,
                                                   kNetNegotiationTimeoutMs));
}

TRfc2217Handshake::EState TRfc2217Handshake::Step(INetIo& io, std::int64_t nowMs) {
  if (m_state != EState::Negotiating) return m_state;
  if (auto sent = WriteClientOutput(m_client, io, m_name); !sent) return Fail(sent.Error());
  std::uint8_t buffer[512];
  // A few reads per step: a peer that streams cannot keep the caller here.
  for (int i = 0; i < 16; ++i) {
    const int n = io.Read(buffer, sizeof buffer);
    if (n < 0) return Fail(NetClosedText(m_name));
    if (n == 0) break;
    m_client.Receive(buffer, n);  // data before the flush is stale
    // Checked before the answers are written, so a peer over the limit gets no further replies.
    if (auto storm = OptionStormFailure(m_client, m_name); !storm) return Fail(storm.Error());
    if (auto sent = WriteClientOutput(m_client, io, m_name); !sent) return Fail(sent.Error());
    if (m_client.Negotiated() || m_client.ComPortRefused()) break;
  }
  // A refused COM-PORT-OPTION also ends in Done, since the connection can still carry data. This
  // test comes before the time limit, so an answer read in a late step still counts.
  if (m_client.Negotiated() || m_client.ComPortRefused()) {
    m_roundTripMs = static_cast<int>(nowMs - m_startMs);
    m_state = EState::Done;
    return m_state;
  }
  if (WaitMs(nowMs) <= 0) return Fail(NetNoNegotiationText(m_name));
  return m_state;
}

}  // namespace ruva::link
