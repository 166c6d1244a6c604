#pragma once
// The network side of the instrument link: port names that reach a serial
// port over TCP, and the telnet COM-PORT-OPTION protocol (RFC 2217) that
// carries the line settings, DTR, RTS and purges beside the data.
//
// Both network backends (the windows' socket and ruva-cli's poll pump) run
// the same TRfc2217Client: they hand it what the socket received and send
// what it queues. Nothing here touches a socket or a clock, so the protocol is
// tested and fuzzed on byte strings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"

namespace ruva::link {

enum class ENetKind : std::uint8_t { Rfc2217, RawTcp };

struct TNetPortName {
  ENetKind kind = ENetKind::Rfc2217;
  std::string host;
  std::uint16_t port = 0;
  int latencyMs = -1;  // ?latency=MS; -1: measure the round trip instead
};

// True if the device name asks for the network ("rfc2217://", "socket://",
// in any case), whether or not the rest is valid.
bool IsNetPortName(std::string_view device);

// Parses "rfc2217://HOST:PORT[?latency=MS]" or "socket://HOST:PORT[...]".
// HOST may be a name, an IPv4 address or "[IPv6]". A malformed name fails
// with a plain reason. A listener may take PORT 0 (any free port); a name to
// connect to never has it.
TResult<TNetPortName> ParseNetPortName(std::string_view device, bool forListening = false);

// Telnet bytes and the options and commands of COM-PORT-OPTION.
namespace telnet {
inline constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                              kSb = 250, kSe = 240;
inline constexpr std::uint8_t kOptBinary = 0, kOptSuppressGoAhead = 3, kOptComPort = 44;
// Client-to-server command codes; the server answers with code + 100.
inline constexpr std::uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
                              kSetControl = 5, kPurgeData = 12;
inline constexpr std::uint8_t kServerOffset = 100;
// SET-CONTROL values.
inline constexpr std::uint8_t kControlNoFlow = 1, kControlDtrOn = 8, kControlDtrOff = 9,
                              kControlRtsOn = 11, kControlRtsOff = 12;
inline constexpr std::uint8_t kParityNone = 1, kStopOne = 1;
// PURGE-DATA values: the server's receive buffer, its transmit buffer, both.
inline constexpr std::uint8_t kPurgeReceive = 1, kPurgeTransmit = 2, kPurgeBoth = 3;
}  // namespace telnet

// Doubles every 0xFF, so data bytes cannot be read as telnet commands.
std::vector<std::uint8_t> EscapeTelnetData(const std::uint8_t* data, int count);

// The most option requests a server may send on one connection. Real ones
// send a handful at the start; beyond this one is cut off, since every
// request costs an answer and the answers pile up unread.
inline constexpr int kMostOptionRequests = 256;

// The most a subnegotiation may hold; the rest of a longer one is skipped.
inline constexpr std::size_t kMaxSubnegotiation = 256;

// The telnet stream as it arrives, split into data bytes, option requests
// (DO, DONT, WILL, WONT with their option) and subnegotiations (the bytes
// between IAC SB and IAC SE, unescaped, at most kMaxSubnegotiation kept).
// Other commands (NOP, GA...) are dropped. Any split of the stream into
// reads gives the same events.
class TTelnetReader {
 public:
  struct TEvents {
    virtual void Data(std::uint8_t byte) = 0;
    virtual void Option(std::uint8_t verb, std::uint8_t option) = 0;
    virtual void Subnegotiation(const std::vector<std::uint8_t>& bytes) = 0;

   protected:
    ~TEvents() = default;
  };
  void Feed(const std::uint8_t* data, int count, TEvents& events);

 private:
  enum class EState : std::uint8_t { Data, Iac, Option, Sub, SubIac };
  std::vector<std::uint8_t> m_sub;
  EState m_state = EState::Data;
  std::uint8_t m_verb = 0;
};

// One RFC 2217 client connection, as a byte-stream transformer.
//
// Start() queues the negotiation (BINARY both ways, COM-PORT-OPTION) and the
// line settings; Negotiated() turns true when the server has agreed to
// COM-PORT-OPTION and acknowledged the baud rate. Receive() takes the
// socket's bytes and returns the data bytes among them, unescaped; it answers
// the server's option requests (agreeing to BINARY and SUPPRESS-GO-AHEAD,
// refusing the rest) and ignores its notifications. Everything to be sent
// collects in TakeOutput().
class TRfc2217Client {
 public:
  void Start(std::uint32_t baud, std::uint8_t dataBits);
  std::vector<std::uint8_t> Receive(const std::uint8_t* data, int count);

  void SendData(const std::uint8_t* data, int count);
  void SetDtr(bool on) {
    Command(telnet::kSetControl, on ? telnet::kControlDtrOn : telnet::kControlDtrOff);
  }
  void SetRts(bool on) {
    Command(telnet::kSetControl, on ? telnet::kControlRtsOn : telnet::kControlRtsOff);
  }
  void Purge() { Command(telnet::kPurgeData, telnet::kPurgeBoth); }

  std::vector<std::uint8_t> TakeOutput();
  bool HasOutput() const { return !m_out.empty(); }

  bool Negotiated() const { return m_comPortAccepted && m_baudAcked; }
  // The server said it will not do COM-PORT-OPTION: the line settings and
  // the modem lines cannot reach the port.
  bool ComPortRefused() const { return m_comPortRefused; }
  // Server answers to COM-PORT-OPTION commands seen so far.
  int Acknowledgements() const { return m_acks; }
  // Option requests (DO, DONT, WILL, WONT) the server sent so far. A server
  // negotiates a handful; one that never stops is cut off by the ports
  // (kMostOptionRequests).
  int OptionRequests() const { return m_optionRequests; }

 private:
  void Command(std::uint8_t code, std::uint8_t value);
  void Command(std::uint8_t code, const std::uint8_t* value, int count);
  void OptionRequest(std::uint8_t verb, std::uint8_t option);
  void SubnegotiationDone(const std::vector<std::uint8_t>& sub);
  void Put(std::uint8_t a, std::uint8_t b, std::uint8_t c);

  std::vector<std::uint8_t> m_out;
  TTelnetReader m_reader;
  bool m_comPortAccepted = false;
  bool m_comPortRefused = false;
  bool m_baudAcked = false;
  int m_acks = 0;
  int m_optionRequests = 0;
  // Options whose agreement we have already sent, so a server that repeats
  // a request gets no second answer (no negotiation loop).
  bool m_weWill[256] = {};
  bool m_weDo[256] = {};
  bool m_refused[2][256] = {};
};

// The access server's side, for the simulator listening on TCP: agrees to
// BINARY and COM-PORT-OPTION, acknowledges every COM-PORT-OPTION command with
// its value, and reports the modem lines and purges in order with the data.
class TRfc2217Server {
 public:
  enum class EEvent : std::uint8_t { Data, DtrOn, DtrOff, RtsOn, RtsOff, Purge };
  struct TItem {
    EEvent event = EEvent::Data;
    std::uint8_t byte = 0;  // for Data
  };

  // Offered at connect: WILL BINARY, DO BINARY, DO COM-PORT-OPTION.
  void Start();
  std::vector<TItem> Receive(const std::uint8_t* data, int count);
  void SendData(const std::uint8_t* data, int count);
  std::vector<std::uint8_t> TakeOutput();
  std::uint32_t Baud() const { return m_baud; }

 private:
  void OptionRequest(std::uint8_t verb, std::uint8_t option);
  void SubnegotiationDone(const std::vector<std::uint8_t>& sub, std::vector<TItem>& items);

  std::vector<std::uint8_t> m_out;
  TTelnetReader m_reader;
  std::uint32_t m_baud = 0;
  bool m_answered[4][256] = {};
};

}  // namespace ruva::link
