/*
 * Words the messages about network ports and recognises host names under .invalid. The functions
 * keep no state: each builds its result from its arguments and the shared limits, so a changed
 * limit also changes the number the user reads. Texts that give the whole remote end take it from
 * NetEndText, which keeps the address form the same throughout.
 */
#include "link/NetPort.h"

#include <cctype>

namespace ruva::link {

bool IsReservedInvalidHost(const std::string& host) {
  std::string h;
  // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
  // can hold.
  for (char c : host) h += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!h.empty() && h.back() == '.') h.pop_back();
  // The dot is part of the suffix, so "notinvalid" does not match. "Foo.Invalid." becomes
  // "foo.invalid" (11 characters), and the comparison starts at index 3.
  return h == "invalid" || (h.size() > 8 && h.compare(h.size() - 8, 8, ".invalid") == 0);
}

std::string NetEndText(const TNetPortName& name) {
  // A colon in the host marks an IPv6 address, whose own colons would run into the port: "::1"
  // with port 4000 gives "[::1]:4000".
  const bool v6 = name.host.find(':') != std::string::npos;
  return (v6 ? "[" + name.host + "]" : name.host) + ":" + std::to_string(name.port);
}

std::string NetBadNameText(const std::string& why) {
  return "not a usable network port name: " + why;
}

std::string NetUnresolvedText(const TNetPortName& name, const std::string& detail) {
  return "the host name '" + name.host + "' does not resolve" +
         (detail.empty() ? "" : " (" + detail + ")");
}

std::string NetNothingListensText(const TNetPortName& name) {
  return "nothing listens at " + NetEndText(name) + " (is ser2net or ruva-sim running there?)";
}

std::string NetNoAnswerText(const TNetPortName& name) {
  // Whole-number division: 5000 ms reads as 5 s, and a limit that is not a multiple of 1000 would
  // be rounded down.
  return NetEndText(name) + " does not answer (connecting gave up after " +
         std::to_string(kNetConnectTimeoutMs / 1000) + " s)";
}

std::string NetClosedText(const TNetPortName& name) {
  return NetEndText(name) + " closed the connection at once (is the serial port busy there?)";
}

std::string NetNoNegotiationText(const TNetPortName& name) {
  return NetEndText(name) +
         " took the connection but did not complete the RFC 2217 negotiation within " +
         std::to_string(kNetNegotiationTimeoutMs / 1000) +
         " s (is it an RFC 2217 server? for a raw TCP port use socket://)";
}

std::string NetStoppedReadingText(const TNetPortName& name) {
  return NetEndText(name) + " stopped reading what is sent to it; the connection was cut off";
}

std::string NetKeepsNegotiatingText(const TNetPortName& name) {
  return NetEndText(name) + " kept negotiating telnet options (more than " +
         std::to_string(kMostOptionRequests) + " requests); the connection was cut off";
}

std::string NetLostText(const TNetPortName& name) {
  return "the connection to " + NetEndText(name) + " was lost";
}

std::string NetOpenNote(const TNetPortName& name, bool comPortRefused, int extraMs) {
  std::string note;
  if (name.kind == ENetKind::RawTcp)
    note = "raw TCP to " + NetEndText(name);
  else
    note = "RFC 2217 at " + NetEndText(name) +
           (comPortRefused ? ", without COM-PORT-OPTION" : ", negotiated");
  if (extraMs > 0) note += ", " + std::to_string(extraMs) + " ms added to each wait for an answer";
  // Without COM-PORT-OPTION an RFC 2217 link has the same limit as raw TCP: line control has no
  // channel, so both get this warning.
  if (name.kind == ENetKind::RawTcp || comPortRefused)
    note += "; the reset (DTR) and the flush cannot be sent to the instrument";
  return note;
}

}  // namespace ruva::link
