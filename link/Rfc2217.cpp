/*
 * Turns network port names into host, port and latency, and runs both ends of a telnet
 * COM-PORT-OPTION connection on plain byte buffers. Received bytes go through a TTelnetReader,
 * whose state outlives each call, and come out as events that a small collector inside each
 * Receive passes on. Data bytes go back to the caller, while option requests and subnegotiations
 * change the connection's flags and may append answers to m_out. Outgoing data and commands join
 * the same m_out in call order, until TakeOutput empties it. The client's Start must come before
 * data for the negotiation to lead the stream.
 */
#include "link/Rfc2217.h"

#include <cctype>
#include <charconv>
#include <iterator>
#include <utility>

namespace ruva::link {

namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "4001x" fails although from_chars reads 4001 from it. A
  // number too large for T fails through ec.
  return ec == std::errc() && end == text.data() + text.size();
}

// Appends data with every 0xFF doubled.
void AppendEscaped(std::vector<std::uint8_t>& out, const std::uint8_t* data, int count) {
  for (int i = 0; i < count; ++i) {
    out.push_back(data[i]);
    if (data[i] == telnet::kIac) out.push_back(telnet::kIac);
  }
}

// IAC SB COM-PORT-OPTION code value... IAC SE
void AppendComPortCommand(std::vector<std::uint8_t>& out, std::uint8_t code,
                          const std::uint8_t* value, int count) {
  using namespace telnet;
  out.insert(out.end(), {kIac, kSb, kOptComPort, code});
  AppendEscaped(out, value, count);
  out.insert(out.end(), {kIac, kSe});
}

constexpr std::string_view kRfc2217Scheme = "rfc2217://";
constexpr std::string_view kSocketScheme = "socket://";

}  // namespace

bool IsNetPortName(std::string_view device) {
  return StartsWithNoCase(device, kRfc2217Scheme) || StartsWithNoCase(device, kSocketScheme);
}

TResult<TNetPortName> ParseNetPortName(std::string_view device, bool forListening) {
  TNetPortName name;
  if (StartsWithNoCase(device, kRfc2217Scheme)) {
    device.remove_prefix(kRfc2217Scheme.size());
  } else if (StartsWithNoCase(device, kSocketScheme)) {
    name.kind = ENetKind::RawTcp;
    device.remove_prefix(kSocketScheme.size());
  } else {
    return Fail("not a network port (rfc2217://HOST:PORT or socket://HOST:PORT)");
  }

  std::string_view query;
  if (const auto q = device.find('?'); q != std::string_view::npos) {
    query = device.substr(q + 1);
    device = device.substr(0, q);
  }
  if (!device.empty() && device.back() == '/') device.remove_suffix(1);

  std::string_view host, port;
  if (!device.empty() && device.front() == '[') {
    const auto close = device.find(']');
    if (close == std::string_view::npos) return Fail("an IPv6 address needs its closing ]");
    // For "[::1]:4001" close is 4, so the host is "::1", without brackets, and the port text
    // starts at index 6.
    host = device.substr(1, close - 1);
    if (close + 1 >= device.size() || device[close + 1] != ':')
      return Fail("the port number is missing (HOST:PORT)");
    port = device.substr(close + 2);
  } else {
    // The last colon splits host from port. If the host still holds a colon, as in "::1:4001", the
    // split is ambiguous and the name is refused.
    const auto colon = device.rfind(':');
    if (colon == std::string_view::npos) return Fail("the port number is missing (HOST:PORT)");
    host = device.substr(0, colon);
    port = device.substr(colon + 1);
    if (host.find(':') != std::string_view::npos)
      return Fail("write an IPv6 address in brackets: [ADDRESS]:PORT");
  }
  if (host.empty()) return Fail("the host name is missing (HOST:PORT)");
  // The comparison with a space also refuses control characters, among them a zero byte that would
  // cut the name short as a C string.
  for (char c : host)
    if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '@')
      return Fail("the host name holds a character a host name cannot have");
  // Wider than the 16-bit field, so that 70000 is seen as out of range before the cast instead of
  // wrapping to 4464.
  unsigned portNumber = 0;
  if (!ParseNumber(port, portNumber) || (portNumber == 0 && !forListening) || portNumber > 65535)
    return Fail("the port number must be 1..65535");
  name.host = std::string(host);
  name.port = static_cast<std::uint16_t>(portNumber);

  while (!query.empty()) {
    const auto amp = query.find('&');
    // Without an ampersand amp is npos, and substr takes the whole rest. The next line then
    // empties query, which ends the loop.
    const std::string_view item = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty items, as in "latency=5&", are passed over. When latency is given twice, the last
    // value stays.
    if (item.empty()) continue;
    if (StartsWithNoCase(item, "latency=")) {
      int ms = 0;
      if (!ParseNumber(item.substr(8), ms) || ms < 0 || ms > 60000)
        return Fail("latency must be 0..60000 milliseconds");
      name.latencyMs = ms;
    } else {
      return Fail("unknown setting after ? (only latency=MS is known)");
    }
  }
  return name;
}

std::vector<std::uint8_t> EscapeTelnetData(const std::uint8_t* data, int count) {
  std::vector<std::uint8_t> out;
  // A negative count would turn into a huge size in the cast. The reserve is only a lower bound,
  // as each 0xFF adds a second byte.
  out.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  AppendEscaped(out, data, count);
  return out;
}

// A state machine taking one byte at a time. m_state, m_verb and m_sub keep a half-read command
// between calls, so a read may end right after an IAC.
void TTelnetReader::Feed(const std::uint8_t* data, int count, TEvents& events) {
  using namespace telnet;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t b = data[i];
    switch (m_state) {
      case EState::Data:
        if (b == kIac)
          m_state = EState::Iac;
        else
          events.Data(b);
        break;
      case EState::Iac:
        if (b == kIac) {
          // IAC IAC stands for one data byte 0xFF, the reverse of AppendEscaped.
          events.Data(b);
          m_state = EState::Data;
        } else if (b == kDo || b == kDont || b == kWill || b == kWont) {
          // The verb is held until the option byte arrives, possibly in the next read.
          m_verb = b;
          m_state = EState::Option;
        } else if (b == kSb) {
          m_sub.clear();
          m_state = EState::Sub;
        } else {
          m_state = EState::Data;  // NOP, GA, AYT...: nothing to do
        }
        break;
      case EState::Option:
        // The state is set before the callback runs, so the reader is already back in plain data
        // when the handler is called.
        m_state = EState::Data;
        events.Option(m_verb, b);
        break;
      case EState::Sub:
        if (b == kIac)
          m_state = EState::SubIac;
        else if (m_sub.size() < kMaxSubnegotiation)
          m_sub.push_back(b);
        break;
      case EState::SubIac:
        if (b == kIac) {
          // A doubled 0xFF is stored once, so the limit counts unescaped bytes. Beyond it bytes
          // are skipped, but the state still advances and the end is found.
          if (m_sub.size() < kMaxSubnegotiation) m_sub.push_back(b);
          m_state = EState::Sub;
        } else {
          // SE ends it; anything else is a broken subnegotiation, ended here too.
          m_state = EState::Data;
          events.Subnegotiation(m_sub);
        }
        break;
    }
  }
}

void TRfc2217Client::Start(std::uint32_t baud, std::uint8_t dataBits) {
  using namespace telnet;
  Put(kIac, kWill, kOptBinary);
  Put(kIac, kDo, kOptBinary);
  Put(kIac, kWill, kOptComPort);
  // Marked as already sent, so the server's DO BINARY, WILL BINARY or DO COM-PORT-OPTION in reply
  // draws no second answer.
  m_weWill[kOptBinary] = m_weDo[kOptBinary] = m_weWill[kOptComPort] = true;
  // The rate travels as four bytes, highest first: 38400 is 0x9600 and gives 0, 0, 150, 0.
  const std::uint8_t rate[4] = {
      static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
      static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
  // Sent at once: a server that has not agreed yet keeps or drops them, and
  // the acknowledged baud rate is what Negotiated() waits for.
  Command(kSetBaudRate, rate, 4);
  Command(kSetDataSize, dataBits);
  Command(kSetParity, kParityNone);
  Command(kSetStopSize, kStopOne);
  Command(kSetControl, kControlNoFlow);
}

void TRfc2217Client::SendData(const std::uint8_t* data, int count) {
  AppendEscaped(m_out, data, count);
}

// The exchange hands over the queued bytes and leaves m_out empty, so nothing is sent twice.
std::vector<std::uint8_t> TRfc2217Client::TakeOutput() { return std::exchange(m_out, {}); }

void TRfc2217Client::Put(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  m_out.push_back(a);
  m_out.push_back(b);
  m_out.push_back(c);
}

void TRfc2217Client::Command(std::uint8_t code, std::uint8_t value) { Command(code, &value, 1); }

void TRfc2217Client::Command(std::uint8_t code, const std::uint8_t* value, int count) {
  AppendComPortCommand(m_out, code, value, count);
}

void TRfc2217Client::OptionRequest(std::uint8_t verb, std::uint8_t option) {
  using namespace telnet;
  const bool weSupport =
      option == kOptBinary || option == kOptSuppressGoAhead || option == kOptComPort;
  const bool theySupport = option == kOptBinary || option == kOptSuppressGoAhead;
  // Counted before any test, so repeated requests that get no answer count too.
  ++m_optionRequests;
  switch (verb) {
    case kDo:
      if (option == kOptComPort) m_comPortAccepted = true;
      if (weSupport) {
        if (!m_weWill[option]) Put(kIac, kWill, option);
        m_weWill[option] = true;
      } else if (!m_refused[0][option]) {
        // Row 0 remembers options refused with WONT, row 1 those refused with DONT. Each refusal
        // is thus sent once per option.
        m_refused[0][option] = true;
        Put(kIac, kWont, option);
      }
      break;
    case kDont:
      if (option == kOptComPort) {
        // This flag is never cleared, while a later DO can still set m_comPortAccepted again.
        m_comPortRefused = true;
        m_comPortAccepted = false;
      }
      // WONT is sent only if we had agreed or offered. Clearing the flag allows a new WILL if the
      // server asks again.
      if (m_weWill[option]) Put(kIac, kWont, option);
      m_weWill[option] = false;
      break;
    case kWill:
      if (theySupport) {
        if (!m_weDo[option]) Put(kIac, kDo, option);
        m_weDo[option] = true;
      } else if (option != kOptComPort && !m_refused[1][option]) {
        // A server's WILL COM-PORT-OPTION restates what our WILL began; it needs no answer.
        m_refused[1][option] = true;
        Put(kIac, kDont, option);
      }
      break;
    case kWont:
      if (m_weDo[option]) Put(kIac, kDont, option);
      m_weDo[option] = false;
      break;
  }
}

void TRfc2217Client::SubnegotiationDone(const std::vector<std::uint8_t>& sub) {
  using namespace telnet;
  // sub[0] is the option and sub[1] the command code; a shorter one carries no command.
  if (sub.size() < 2 || sub[0] != kOptComPort) return;
  const std::uint8_t code = sub[1];
  if (code < kServerOffset) return;
  ++m_acks;
  // The answer to SET-BAUDRATE has code 101. The rate it carries is not compared with the one
  // asked for.
  if (code == kServerOffset + kSetBaudRate) m_baudAcked = true;
  // Line and modem state notifications (106, 107) and the other answers carry
  // nothing the instrument link uses.
}

std::vector<std::uint8_t> TRfc2217Client::Receive(const std::uint8_t* data, int count) {
  // Passes protocol events to the client as they are met, and keeps only data bytes for the
  // caller.
  struct TCollect final : TTelnetReader::TEvents {
    TRfc2217Client& self;
    std::vector<std::uint8_t> out;
    explicit TCollect(TRfc2217Client& c) : self(c) {}
    void Data(std::uint8_t byte) override { out.push_back(byte); }
    void Option(std::uint8_t verb, std::uint8_t option) override {
      self.OptionRequest(verb, option);
    }
    void Subnegotiation(const std::vector<std::uint8_t>& sub) override {
      self.SubnegotiationDone(sub);
    }
  } collect(*this);
  collect.out.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  m_reader.Feed(data, count, collect);
  // A member of a local object is not moved implicitly on return, so std::move saves a copy.
  return std::move(collect.out);
}

void TRfc2217Server::Start() {
  using namespace telnet;
  const std::uint8_t offer[] = {kIac,       kWill, kOptBinary, kIac,       kDo,
                                kOptBinary, kIac,  kDo,        kOptComPort};
  m_out.insert(m_out.end(), std::begin(offer), std::end(offer));
  // Rows 0 to 3 stand for DO, DONT, WILL and WONT. The client's agreement to the offer is marked
  // as answered beforehand, so it gets no reply.
  m_answered[0][kOptBinary] = m_answered[2][kOptBinary] = m_answered[2][kOptComPort] = true;
}

void TRfc2217Server::SendData(const std::uint8_t* data, int count) {
  AppendEscaped(m_out, data, count);
}

std::vector<std::uint8_t> TRfc2217Server::TakeOutput() { return std::exchange(m_out, {}); }

void TRfc2217Server::SubnegotiationDone(const std::vector<std::uint8_t>& sub,
                                        std::vector<TItem>& items) {
  using namespace telnet;
  // Codes from 100 up are a server's own answers and are not echoed.
  if (sub.size() < 2 || sub[0] != kOptComPort || sub[1] >= kServerOffset) return;
  const std::uint8_t code = sub[1];
  // The answer repeats the value, as a server that took it does.
  AppendComPortCommand(m_out, static_cast<std::uint8_t>(code + kServerOffset), sub.data() + 2,
                       static_cast<int>(sub.size() - 2));
  // Six bytes are the option, the code and the four bytes of the rate. A shorter command is still
  // acknowledged but leaves m_baud alone.
  if (code == kSetBaudRate && sub.size() >= 6)
    m_baud = (static_cast<std::uint32_t>(sub[2]) << 24) |
             (static_cast<std::uint32_t>(sub[3]) << 16) |
             (static_cast<std::uint32_t>(sub[4]) << 8) | sub[5];
  if (sub.size() < 3) return;
  const std::uint8_t v = sub[2];
  if (code == kSetControl && v == kControlDtrOn) items.push_back({EEvent::DtrOn});
  if (code == kSetControl && v == kControlDtrOff) items.push_back({EEvent::DtrOff});
  if (code == kSetControl && v == kControlRtsOn) items.push_back({EEvent::RtsOn});
  if (code == kSetControl && v == kControlRtsOff) items.push_back({EEvent::RtsOff});
  // A purge is reported whichever buffer its value names, but the value byte must be there.
  if (code == kPurgeData) items.push_back({EEvent::Purge});
}

void TRfc2217Server::OptionRequest(std::uint8_t verb, std::uint8_t option) {
  using namespace telnet;
  // Answer each request once: agree to BINARY, SGA and COM-PORT-OPTION.
  const bool known = option == kOptBinary || option == kOptSuppressGoAhead || option == kOptComPort;
  const int slot = verb == kDo ? 0 : verb == kDont ? 1 : verb == kWill ? 2 : 3;
  // Verb and option together make the key, so a DONT after a DO for the same option still gets its
  // own answer.
  if (m_answered[slot][option]) return;
  m_answered[slot][option] = true;
  // This value stands for WONT, which is answered with DONT; the other three verbs replace it
  // below.
  std::uint8_t reply = kDont;
  // COM-PORT-OPTION is agreed to only when the client offers it with WILL; a DO for it gets WONT.
  if (verb == kDo) reply = known && option != kOptComPort ? kWill : kWont;
  if (verb == kDont) reply = kWont;
  if (verb == kWill) reply = known ? kDo : kDont;
  m_out.insert(m_out.end(), {kIac, reply, option});
}

// Modem line changes and purges go into the same list as the data, so a DTR change between two
// bytes keeps its place.
std::vector<TRfc2217Server::TItem> TRfc2217Server::Receive(const std::uint8_t* data, int count) {
  struct TCollect final : TTelnetReader::TEvents {
    TRfc2217Server& self;
    std::vector<TItem> items;
    explicit TCollect(TRfc2217Server& s) : self(s) {}
    void Data(std::uint8_t byte) override { items.push_back({EEvent::Data, byte}); }
    void Option(std::uint8_t verb, std::uint8_t option) override {
      self.OptionRequest(verb, option);
    }
    void Subnegotiation(const std::vector<std::uint8_t>& sub) override {
      self.SubnegotiationDone(sub, items);
    }
  } collect(*this);
  m_reader.Feed(data, count, collect);
  return std::move(collect.items);
}

}  // namespace ruva::link
