/*
 * Checks the parsing of network port names and the telnet codec that carries a serial line over a
 * connection, as RFC 2217 describes it. The client tests feed hand-built byte sequences to Receive
 * and compare both the data it returns and the replies queued for TakeOutput. The last test joins
 * client and server by passing the output of one to the other, first until they agree and then
 * with data and modem line changes mixed. TakeOutput empties the queue, so tests call it to
 * discard earlier bytes before checking new ones.
 */
#include <gtest/gtest.h>

#include <vector>

#include "link/Rfc2217.h"

namespace ruva::link {
namespace {

using namespace telnet;
using TBytes = std::vector<std::uint8_t>;

struct TNameCase {
  const char* name;
  const char* text;
  // When false, the fields below keep their defaults and are not compared.
  bool valid;
  ENetKind kind = ENetKind::Rfc2217;
  const char* host = "";
  std::uint16_t port = 0;
  // -1 stands for a name that sets no latency, so 0 remains usable as a real value.
  int latencyMs = -1;
};

class NetPortNames : public ::testing::TestWithParam<TNameCase> {};

TEST_P(NetPortNames, Parse) {
  const TNameCase& c = GetParam();
  const auto parsed = ParseNetPortName(c.text);
  ASSERT_EQ(parsed.Ok(), c.valid) << (parsed ? std::string() : parsed.Error());
  // Holds for the malformed names too: the scheme alone makes a network name, so a typing error
  // after it is reported as such instead of being tried as a serial device.
  EXPECT_TRUE(IsNetPortName(c.text));
  if (!parsed) {
    EXPECT_FALSE(parsed.Error().empty());
    return;
  }
  EXPECT_EQ(parsed.Value().kind, c.kind);
  EXPECT_EQ(parsed.Value().host, c.host);
  EXPECT_EQ(parsed.Value().port, c.port);
  EXPECT_EQ(parsed.Value().latencyMs, c.latencyMs);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NetPortNames,
    ::testing::Values(
        TNameCase{"rfc2217", "rfc2217://127.0.0.1:2217", true, ENetKind::Rfc2217, "127.0.0.1",
                  2217},
        TNameCase{"socket", "socket://bench-pc:4000", true, ENetKind::RawTcp, "bench-pc", 4000},
        TNameCase{"scheme_any_case", "RFC2217://host:1", true, ENetKind::Rfc2217, "host", 1},
        TNameCase{"latency", "rfc2217://h:7000?latency=300", true, ENetKind::Rfc2217, "h", 7000,
                  300},
        TNameCase{"ipv6", "socket://[::1]:5000", true, ENetKind::RawTcp, "::1", 5000},
        TNameCase{"trailing_slash", "rfc2217://h:9/", true, ENetKind::Rfc2217, "h", 9},
        TNameCase{"no_port", "rfc2217://host", false},
        TNameCase{"port_zero", "rfc2217://host:0", false},
        TNameCase{"port_too_big", "rfc2217://host:65536", false},
        TNameCase{"port_not_number", "rfc2217://host:ab", false},
        TNameCase{"no_host", "rfc2217://:2217", false},
        TNameCase{"ipv6_unbracketed", "socket://::1:5000", false},
        TNameCase{"bad_latency", "rfc2217://h:1?latency=-5", false},
        TNameCase{"unknown_setting", "rfc2217://h:1?baud=9600", false},
        TNameCase{"space_in_host", "rfc2217://a b:1", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetPortNames, SerialDevicesAreNotNetworkNames) {
  // "rfc2217:/x:1" has one slash too few to be a network name.
  for (const char* d : {"/dev/ttyUSB0", "/dev/pts/3", "COM1", "rfc2217:/x:1", ""})
    EXPECT_FALSE(IsNetPortName(d)) << d;
}

// Builds a complete COM port subnegotiation. A value byte of 255 is doubled, because a single one
// would be read as the start of a command: {255} becomes 255 255 between the code and the closing
// IAC SE.
TBytes Sub(std::uint8_t code, TBytes value) {
  TBytes b{kIac, kSb, kOptComPort, code};
  for (std::uint8_t v : value) {
    b.push_back(v);
    if (v == kIac) b.push_back(kIac);
  }
  b.push_back(kIac);
  b.push_back(kSe);
  return b;
}

TBytes Cat(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Returns only the serial data found in the input; replies to commands stay queued in the client.
TBytes Feed(TRfc2217Client& c, const TBytes& in) {
  return c.Receive(in.data(), static_cast<int>(in.size()));
}

TEST(Rfc2217Client, StartOffersBinaryAndComPortThenSetsTheLine) {
  TRfc2217Client c;
  c.Start(38400, 8);
  // The baud rate goes out as four bytes, highest first: 38400 is 0x9600, hence 00 00 96 00. The
  // line settings follow the offers at once, without waiting for the server's consent.
  const TBytes expected =
      Cat({{kIac, kWill, kOptBinary, kIac, kDo, kOptBinary, kIac, kWill, kOptComPort},
           Sub(kSetBaudRate, {0x00, 0x00, 0x96, 0x00}),
           Sub(kSetDataSize, {8}),
           Sub(kSetParity, {kParityNone}),
           Sub(kSetStopSize, {kStopOne}),
           Sub(kSetControl, {kControlNoFlow})});
  EXPECT_EQ(c.TakeOutput(), expected);
  EXPECT_FALSE(c.Negotiated());
  EXPECT_FALSE(c.HasOutput());
}

// Agreement on the options is not enough: the client counts as negotiated only after the baud rate
// has been acknowledged as well.
TEST(Rfc2217Client, NegotiatedOnceTheServerAgreesAndAcknowledgesTheBaudRate) {
  TRfc2217Client c;
  c.Start(38400, 8);
  c.TakeOutput();
  // Agreement to what we offered needs no answer; a second request neither.
  EXPECT_TRUE(
      Feed(c, {kIac, kDo, kOptBinary, kIac, kWill, kOptBinary, kIac, kDo, kOptComPort}).empty());
  // Answering an agreement would invite another answer, and the two sides could go on without end.
  EXPECT_FALSE(c.HasOutput());
  EXPECT_FALSE(c.Negotiated());
  EXPECT_TRUE(Feed(c, Sub(kServerOffset + kSetBaudRate, {0, 0, 0x96, 0})).empty());
  EXPECT_TRUE(c.Negotiated());
  EXPECT_FALSE(c.HasOutput());
}

TEST(Rfc2217Client, UnknownOptionsAreRefusedOnceAndNeverLoop) {
  TRfc2217Client c;
  Feed(c, {kIac, kDo, 24, kIac, kWill, 1, kIac, kWill, kOptSuppressGoAhead});
  // DO is refused with WONT and WILL with DONT, while suppress go-ahead is accepted with DO.
  EXPECT_EQ(c.TakeOutput(),
            (TBytes{kIac, kWont, 24, kIac, kDont, 1, kIac, kDo, kOptSuppressGoAhead}));
  // The same requests again change nothing, so silence is the right reply.
  Feed(c, {kIac, kDo, 24, kIac, kWill, 1, kIac, kWill, kOptSuppressGoAhead});
  EXPECT_FALSE(c.HasOutput());
}

TEST(Rfc2217Client, ServerRefusingComPortIsSeen) {
  TRfc2217Client c;
  c.Start(38400, 8);
  c.TakeOutput();
  // The server turns down an option the client has offered, so the client must confirm with WONT
  // and remember the refusal.
  Feed(c, {kIac, kDont, kOptComPort});
  EXPECT_TRUE(c.ComPortRefused());
  EXPECT_FALSE(c.Negotiated());
  EXPECT_EQ(c.TakeOutput(), (TBytes{kIac, kWont, kOptComPort}));
}

TEST(Rfc2217Client, DataIsUnescapedAndNotificationsBetweenItAreDropped) {
  // Each doubled 255 stands for one data byte, so the four in a row give two. The two
  // subnegotiations and the NOP lie between data bytes and must vanish without disturbing them.
  const TBytes stream = Cat({{'D', kIac, kIac, 0x00},
                             Sub(kServerOffset + 7, {0x30}),  // modem state notification
                             {kIac, 241},                     // NOP
                             {kIac, kIac, kIac, kIac, 0x12},
                             Sub(kServerOffset + 6, {kIac})});
  const TBytes data{'D', 0xFF, 0x00, 0xFF, 0xFF, 0x12};
  TRfc2217Client whole;
  EXPECT_EQ(Feed(whole, stream), data);
  // The notification counts here too, as both server subnegotiations are included.
  EXPECT_EQ(whole.Acknowledgements(), 2);
  // Split at every byte: the same data.
  TRfc2217Client split;
  TBytes got;
  // A network read may end anywhere, even between the two halves of a doubled 255, so the decoder
  // has to keep its state from one call to the next.
  for (std::uint8_t b : stream) {
    const TBytes part = split.Receive(&b, 1);
    got.insert(got.end(), part.begin(), part.end());
  }
  EXPECT_EQ(got, data);
  EXPECT_FALSE(split.HasOutput());
}

TEST(Rfc2217Client, OutgoingDataAndModemLines) {
  TRfc2217Client c;
  // Three of the four bytes are 255 and are doubled, so 7 bytes go out. The commands must follow
  // in the order of the calls, since a modem line change has its meaning relative to the data
  // around it.
  const TBytes arm{0xFF, 0xFF, 0x01, 0xFF};
  c.SendData(arm.data(), static_cast<int>(arm.size()));
  c.SetDtr(true);
  c.SetRts(false);
  c.Purge();
  EXPECT_EQ(c.TakeOutput(), Cat({{0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xFF},
                                 Sub(kSetControl, {kControlDtrOn}),
                                 Sub(kSetControl, {kControlRtsOff}),
                                 Sub(kPurgeData, {kPurgeBoth})}));
}

TEST(Rfc2217Client, OverlongSubnegotiationIsSkippedWithoutGrowing) {
  TRfc2217Client c;
  TBytes stream{kIac, kSb, kOptComPort, kServerOffset + 6};
  // None of these bytes ends the subnegotiation, so the client has to drop the excess yet still
  // recognise the closing IAC SE; the 'x' after it shows that normal data resumes.
  stream.insert(stream.end(), 100000, 0x55);
  stream.insert(stream.end(), {kIac, kSe, 'x'});
  EXPECT_EQ(Feed(c, stream), TBytes{'x'});
}

// The client and the server side talking to each other: the negotiation
// completes, data with 0xFF crosses both ways intact, and the modem lines and
// the purge reach the server in order with the data.
TEST(Rfc2217Pair, ClientAndServerAgreeAndCarryDataAndModemLines) {
  TRfc2217Client client;
  TRfc2217Server server;
  server.Start();
  client.Start(38400, 8);
  std::vector<TRfc2217Server::TItem> seen;
  TBytes atClient;
  // Each round carries the client's output to the server and the server's replies back. The count
  // is fixed, so sides that kept answering each other could not hang the test.
  for (int round = 0; round < 4; ++round) {
    const TBytes up = client.TakeOutput();
    const auto items = server.Receive(up.data(), static_cast<int>(up.size()));
    seen.insert(seen.end(), items.begin(), items.end());
    const TBytes down = server.TakeOutput();
    const TBytes data = client.Receive(down.data(), static_cast<int>(down.size()));
    atClient.insert(atClient.end(), data.begin(), data.end());
  }
  EXPECT_TRUE(client.Negotiated());
  EXPECT_EQ(server.Baud(), 38400u);
  // Setting up the line must not appear as data or events, or the simulated instrument would take
  // it for input.
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(atClient.empty());

  const TBytes arm{0xFF, 0x00, 0xFF, 0x07};
  client.SetDtr(false);
  // The data is split in two so that DTR and the purge fall in its middle, where a codec that
  // handled commands apart from data would put them out of order.
  client.SendData(arm.data(), 2);
  client.SetDtr(true);
  client.Purge();
  client.SendData(arm.data() + 2, 2);
  const TBytes up = client.TakeOutput();
  using E = TRfc2217Server::EEvent;
  // The byte has meaning only for data, so other events are compared with 0 in its place.
  std::vector<std::pair<E, std::uint8_t>> got;
  for (const auto& item : server.Receive(up.data(), static_cast<int>(up.size())))
    got.emplace_back(item.event, item.event == E::Data ? item.byte : 0);
  const std::vector<std::pair<E, std::uint8_t>> expected{
      {E::DtrOff, 0}, {E::Data, 0xFF}, {E::Data, 0x00}, {E::DtrOn, 0},
      {E::Purge, 0},  {E::Data, 0xFF}, {E::Data, 0x07}};
  EXPECT_EQ(got, expected);

  const TBytes reply{'D', 0xFF, 0xFF, 0x01};
  // Drained first, so that the size below counts the reply alone.
  server.TakeOutput();  // the acknowledgements
  server.SendData(reply.data(), static_cast<int>(reply.size()));
  const TBytes down = server.TakeOutput();
  // Two of the four reply bytes are 255, so 4 + 2 = 6 bytes travel, and the client must turn them
  // back into 4.
  EXPECT_EQ(down.size(), reply.size() + 2);
  EXPECT_EQ(client.Receive(down.data(), static_cast<int>(down.size())), reply);
}

}  // namespace
}  // namespace ruva::link
