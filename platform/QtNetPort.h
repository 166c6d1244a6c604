#pragma once
// The link's ports over the network on QTcpSocket, one per transport:
// rfc2217://HOST:PORT (the telnet COM-PORT-OPTION protocol of link/Rfc2217.h
// carries DTR, RTS and the purges; negotiated by link/NetHandshake.h) and
// socket://HOST:PORT (the bytes only).
//
// Open() connects and negotiates before it returns, each step within its own
// time limit (link/NetPort.h); BeginOpen() does the same from the event loop
// and raises the opened handler at the end, so that the window stays usable
// meanwhile. The round trip of the negotiation (or the name's ?latency=MS) is
// what ExtraAnswerMs() adds to the waits for answers.
// Received bytes are handed over as TQtTtyPort does: from the event loop, in
// chunks of at most inBufSize, at most every pollingDelayMs, at most holdLimit
// held. What the port takes in and queues is bounded: Qt buffers at most
// kNetMostQueuedBytes of the peer's bytes, one event reads at most twice
// holdLimit of them (the rest on the next turn of the event loop), and a peer
// that lets more than kNetMostQueuedBytes of ours wait, or never stops
// negotiating options, is cut off. A connection that closes, breaks or is
// cut off is the device going away: closed once, from a queued call, and
// reported once with its reason (LossReason).

#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <optional>

#include "link/HeldInput.h"
#include "link/NetHandshake.h"
#include "link/Rfc2217.h"
#include "link/SerialPort.h"

namespace ruva::platform {

// What the two transports share: the connection, its bounds and its end.
class TQtNetPort : public QObject, public ruva::link::ISerialPort, protected ruva::link::INetIo {
  Q_OBJECT
 public:
  bool Open(const std::string& device, const ruva::link::TSerialSettings& settings) override;
  EOpen BeginOpen(const std::string& device, const ruva::link::TSerialSettings& settings) override;
  bool Opening() const override { return m_opening; }
  void CancelOpen() override;
  void Close() override { CloseSocket(); }
  bool IsOpen() const override { return m_open; }
  int Send(const std::uint8_t* data, int count) override;
  void WriteOut() override;
  std::string OpenFailure() const override { return m_openFailure; }
  std::string LossReason() const override { return m_lossReason; }
  std::uint64_t DroppedBytes() const override { return m_held.Dropped(); }
  int ExtraAnswerMs() const override { return m_open ? m_extraMs : 0; }

  // Writes out what is queued, blocking up to timeoutMs; no event loop runs.
  void WaitUntilSent(int timeoutMs);

 protected:
  TQtNetPort();
  ~TQtNetPort() override;

  // After the connection is up: the negotiation, if the transport has one.
  // Start begins it at nowMs (ms since the connection came up); Step takes
  // what has arrived and tells how far it is (m_openFailure set on failure);
  // WaitMs is how long the next step may wait for the peer.
  using EStep = ruva::link::TRfc2217Handshake::EState;
  virtual void StartNegotiation(std::int64_t nowMs) = 0;
  virtual EStep NegotiationStep(std::int64_t nowMs) = 0;
  virtual int NegotiationWaitMs(std::int64_t nowMs) const = 0;
  // One batch of the peer's bytes: decode and take the data.
  virtual void Received(const std::uint8_t* data, int count) = 0;
  // The bytes of one Send as they go on the wire.
  virtual void Encode(const std::uint8_t* data, int count) = 0;

  EWrite Write(const std::uint8_t* data, std::size_t count) override;
  int Read(std::uint8_t* data, int max) override;
  void TakeData(const std::uint8_t* data, std::size_t size);
  // What has reached this end already, through Received.
  void DrainReceived();
  // Ends the connection for a reason; reported as lost from the event loop.
  void CutOff(const std::string& why);

  QTcpSocket m_socket;
  ruva::link::TNetPortName m_name;
  ruva::link::TSerialSettings m_settings;
  ruva::link::THeldInput m_held;
  std::string m_openFailure;
  int m_extraMs = 0;

 private:
  // Both opens up to the connect: the settings and the name; false with
  // m_openFailure when the name is refused.
  bool PrepareOpen(const std::string& device, const ruva::link::TSerialSettings& s);
  std::string ConnectFailureText() const;
  // The negotiation ended well: the port opens (DTR, flush).
  bool CompleteOpen();
  void OnConnected();
  void OpenStep();
  void EndPendingOpen(bool opened);
  void CloseSocket();
  void OnReadyRead();
  void DeliverPending();
  void OnBroken();
  void LoseDevice();

  bool m_open = false;
  bool m_losing = false;
  bool m_readQueued = false;
  bool m_cutOff = false;     // the loss was ours (CutOff), not the peer's
  bool m_opening = false;    // BeginOpen has not ended yet
  bool m_connected = false;  // ... and its connection is up
  QElapsedTimer m_openClock;
  QTimer m_openTimer;  // the connect's or the negotiation's time limit
  std::string m_lossReason;
  QTimer m_poll;
};

// socket://HOST:PORT: the bytes only; no modem lines, no far-end purge.
class TQtSocketPort final : public TQtNetPort {
  Q_OBJECT
 public:
  void Flush() override;
  bool SetDtr(bool) override { return false; }
  bool SetRts(bool) override { return false; }
  std::string OpenNote() const override;

 private:
  void StartNegotiation(std::int64_t) override {}
  EStep NegotiationStep(std::int64_t) override { return EStep::Done; }
  int NegotiationWaitMs(std::int64_t) const override { return 0; }
  void Received(const std::uint8_t* data, int count) override;
  void Encode(const std::uint8_t* data, int count) override;
};

// rfc2217://HOST:PORT.
class TQtRfc2217Port final : public TQtNetPort {
  Q_OBJECT
 public:
  void Flush() override;
  bool SetDtr(bool on) override { return SetLine(&ruva::link::TRfc2217Client::SetDtr, on); }
  bool SetRts(bool on) override { return SetLine(&ruva::link::TRfc2217Client::SetRts, on); }
  std::string OpenNote() const override;

 private:
  void StartNegotiation(std::int64_t nowMs) override;
  EStep NegotiationStep(std::int64_t nowMs) override;
  int NegotiationWaitMs(std::int64_t nowMs) const override;
  void Received(const std::uint8_t* data, int count) override;
  void Encode(const std::uint8_t* data, int count) override;
  // DTR or RTS through the COM-PORT-OPTION, when the server took it.
  bool SetLine(void (ruva::link::TRfc2217Client::*set)(bool), bool on);
  bool WriteClient();

  ruva::link::TRfc2217Client m_client;
  std::optional<ruva::link::TRfc2217Handshake> m_handshake;
  bool m_comPortRefused = false;
};

}  // namespace ruva::platform
