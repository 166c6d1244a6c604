#pragma once
// The link's port on a terminal device, on QSerialPort.
//
// Received bytes are handed over from the event loop in chunks of at most
// inBufSize, at most every pollingDelayMs, never from inside Qt's readyRead.
// They are taken out of Qt's buffer at once; at most holdLimit of them are
// held, and at most holdLimit kept between two sends (the instrument answers a
// command with one reply). A device that sends more is flooding: the surplus is
// dropped, and what it left is dropped at the next send.
// A device that goes away (ReadError/ResourceError; Qt 6.4 raises ReadError in
// a storm and keeps isOpen() true) is closed once, from a queued call, and
// reported once. DTR/RTS on a device without modem lines fail harmlessly.

#include <QObject>
#include <QSerialPort>
#include <QTimer>

#include "link/HeldInput.h"
#include "link/SerialPort.h"

namespace ruva::platform {

// Why a device did not open, in plain words for the user.
std::string DescribeOpenFailure(QSerialPort::SerialPortError error, const std::string& device,
                                const std::string& systemText);

class TQtTtyPort final : public QObject, public ruva::link::ISerialPort {
  Q_OBJECT
 public:
  TQtTtyPort();
  ~TQtTtyPort() override;

  bool Open(const std::string& device, const ruva::link::TSerialSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return m_port.isOpen(); }
  void Flush() override;
  bool SetDtr(bool on) override;
  bool SetRts(bool on) override;
  int Send(const std::uint8_t* data, int count) override;
  void WriteOut() override;
  std::string OpenFailure() const override { return m_openFailure; }
  std::uint64_t DroppedBytes() const override { return m_held.Dropped(); }

  // Writes out what is queued, blocking up to timeoutMs; no event loop runs.
  void WaitUntilSent(int timeoutMs);
  // Read, write and resource errors seen since construction (storms show here).
  int DeviceErrors() const { return m_deviceErrors; }

 private:
  void OnReadyRead();
  void DeliverPending();
  void OnError(QSerialPort::SerialPortError e);
  void LoseDevice();
  void CloseDevice();

  QSerialPort m_port;
  ruva::link::THeldInput m_held;
  bool m_dropStale = false;  // dropped since the last send
  QTimer m_poll;
  ruva::link::TSerialSettings m_settings;
  bool m_losing = false;
  std::string m_openFailure;
  int m_deviceErrors = 0;
};

}  // namespace ruva::platform
