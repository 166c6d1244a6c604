#pragma once
// What both network backends of ISerialPort share: their time limits and the
// words they use for the user. The protocol itself is in link/Rfc2217.h.

#include <string>

#include "link/Rfc2217.h"

namespace ruva::link {

// Connecting, and then the RFC 2217 negotiation, each end after this long.
inline constexpr int kNetConnectTimeoutMs = 5000;
inline constexpr int kNetNegotiationTimeoutMs = 5000;

// Names under .invalid never resolve (RFC 6761); refused here so that no
// resolver is asked at all.
bool IsReservedInvalidHost(const std::string& host);

// "HOST:PORT", IPv6 addresses in brackets.
std::string NetEndText(const TNetPortName& name);

// The reasons an open fails, in plain words.
std::string NetBadNameText(const std::string& why);
std::string NetUnresolvedText(const TNetPortName& name, const std::string& detail);
std::string NetNothingListensText(const TNetPortName& name);
std::string NetNoAnswerText(const TNetPortName& name);
std::string NetClosedText(const TNetPortName& name);
std::string NetNoNegotiationText(const TNetPortName& name);
// The peer took the connection and then stopped reading what we send.
std::string NetStoppedReadingText(const TNetPortName& name);
// The peer sent option request after option request.
std::string NetKeepsNegotiatingText(const TNetPortName& name);
// An open connection went away.
std::string NetLostText(const TNetPortName& name);

// The LED hint's note on an open network port: the remote end, the protocol,
// the round trip added to every wait, and what cannot reach the instrument.
std::string NetOpenNote(const TNetPortName& name, bool comPortRefused, int extraMs);

}  // namespace ruva::link
