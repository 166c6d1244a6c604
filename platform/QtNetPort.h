#pragma once
// The link's port over the network on QTcpSocket: rfc2217://HOST:PORT (the
// telnet COM-PORT-OPTION protocol of link/Rfc2217.h carries DTR, RTS and the
// purges) or socket://HOST:PORT (the bytes only).
//
// Open() connects and negotiates before it returns, each step within its own
// time limit (link/NetPort.h); the round trip of the negotiation (or the
// name's ?latency=MS) is what ExtraAnswerMs() adds to the waits for answers.
// Received bytes are handed over as TQtSerialPort does: from the event loop,
// in chunks of at most inBufSize, at most every pollingDelayMs, at most
// holdLimit held. A connection that closes or breaks is the device going
// away: closed once, from a queued call, and reported once.

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <optional>

#include "link/Rfc2217.h"
#include "link/SerialPort.h"
#include "platform/HeldInput.h"

namespace ruva::platform {

class TQtNetPort : public QObject, public ruva::link::ISerialPort {
  Q_OBJECT
 public:
  explicit TQtNetPort(QObject* parent = nullptr);
  ~TQtNetPort() override;

  bool Open(const std::string& device, const ruva::link::TSerialSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return m_open; }
  void Flush() override;
  bool SetDtr(bool on) override;
  bool SetRts(bool on) override;
  int Send(const std::uint8_t* data, int count) override;
  void WriteOut() override;
  std::string OpenFailure() const override { return m_openFailure; }
  std::uint64_t DroppedBytes() const override { return m_held.Dropped(); }
  int ExtraAnswerMs() const override { return m_open ? m_extraMs : 0; }
  std::string OpenNote() const override;

  // Writes out what is queued, blocking up to timeoutMs; no event loop runs.
  void WaitUntilSent(int timeoutMs);

 private:
  bool Negotiate();
  bool Rfc2217() const;
  void WriteClientOutput();
  // DTR or RTS through the COM-PORT-OPTION, when the server took it.
  bool SetLine(void (ruva::link::TRfc2217Client::*set)(bool), bool on);
  void OnReadyRead();
  void TakeData(const char* data, qsizetype size);
  void DeliverPending();
  void OnBroken();
  void LoseDevice();

  QTcpSocket m_socket;
  std::optional<ruva::link::TNetPortName> m_name;
  ruva::link::TRfc2217Client m_client;
  bool m_open = false;
  bool m_comPortRefused = false;
  int m_extraMs = 0;
  THeldInput m_held;
  QTimer m_poll;
  ruva::link::TSerialSettings m_settings;
  bool m_losing = false;
  std::string m_openFailure;
};

}  // namespace ruva::platform
