/*
 * Carries a serial port's traffic over a TCP socket, either raw or through an RFC 2217 client.
 * Open blocks until the connection is usable or m_openFailure tells why not. Received bytes then
 * pass through TakeData into m_held, from which a timer hands them on in chunks. The client only
 * collects what it wants to send, so WriteClientOutput must follow calls that may produce output.
 * A broken connection is noted at once but handled later, from the event loop, by LoseDevice.
 */
#include "platform/QtNetPort.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <algorithm>

#include "link/NetPort.h"
#include "link/PortLock.h"

namespace ruva::platform {

using namespace ruva::link;

TQtNetPort::TQtNetPort(QObject* parent) : QObject(parent) {
  // One shot at a time: TakeData and DeliverPending start it again while bytes are held.
  m_poll.setSingleShot(true);
  connect(&m_poll, &QTimer::timeout, this, &TQtNetPort::DeliverPending);
  connect(&m_socket, &QTcpSocket::readyRead, this, &TQtNetPort::OnReadyRead);
  connect(&m_socket, &QTcpSocket::disconnected, this, &TQtNetPort::OnBroken);
  // One loss can raise both this signal and disconnected; m_losing in OnBroken makes it count
  // once.
  connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { OnBroken(); });
}

TQtNetPort::~TQtNetPort() {
  // Cut first, so that the socket's own destruction can't call slots of an object already being
  // torn down.
  m_socket.disconnect(this);
  Close();
}

bool TQtNetPort::Rfc2217() const { return m_name && m_name->kind == ENetKind::Rfc2217; }

bool TQtNetPort::Open(const std::string& device, const TSerialSettings& s) {
  // An open port stays as it is; the new device and settings are not looked at.
  if (m_open) return true;
  m_settings = s;
  // Also cancels a LoseDevice still queued from an earlier connection, which would otherwise close
  // the new one.
  m_losing = false;
  m_openFailure.clear();
  m_held.Reset(s.holdLimit);
  m_comPortRefused = false;
  m_client = TRfc2217Client();
  std::string why;
  m_name = ParseNetPortName(device, &why);
  if (!m_name) {
    m_openFailure = NetBadNameText(why);
    return false;
  }
  // Names under .invalid never resolve by definition, so the lookup is spared.
  if (IsReservedInvalidHost(m_name->host)) {
    m_openFailure = NetUnresolvedText(*m_name, "a name under .invalid");
    return false;
  }
  // A positive latency is taken as given; a negative one asks Negotiate to measure it and stays 0
  // for a raw connection.
  m_extraMs = m_name->latencyMs > 0 ? m_name->latencyMs : 0;
  // Blocking, bounded: the open of a serial port blocks the window too.
  const QSignalBlocker quiet(&m_socket);
  m_socket.connectToHost(QString::fromStdString(m_name->host), m_name->port);
  if (!m_socket.waitForConnected(kNetConnectTimeoutMs)) {
    switch (m_socket.error()) {
      case QAbstractSocket::HostNotFoundError:
        m_openFailure = NetUnresolvedText(*m_name, m_socket.errorString().toStdString());
        break;
      case QAbstractSocket::ConnectionRefusedError:
        m_openFailure = NetNothingListensText(*m_name);
        break;
      case QAbstractSocket::SocketTimeoutError:
        m_openFailure = NetNoAnswerText(*m_name);
        break;
      case QAbstractSocket::SocketResourceError:
        m_openFailure =
            OpenFilesExhausted() ? TooManyOpenFilesText() : m_socket.errorString().toStdString();
        break;
      default:
        m_openFailure = NetEndText(*m_name) + ": " + m_socket.errorString().toStdString();
    }
    m_socket.abort();
    return false;
  }
  // Turns off the delay TCP uses to gather small writes, so short commands leave at once.
  m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  if (Rfc2217() && !Negotiate()) {
    m_socket.abort();
    return false;
  }
  if (m_socket.state() != QAbstractSocket::ConnectedState) {
    // Closed while its signals were held back: no loss would be reported.
    m_openFailure = NetClosedText(*m_name);
    m_socket.abort();
    return false;
  }
  // Must come before SetDtr and Flush, which do nothing while the port is closed.
  m_open = true;
  if (Rfc2217() && !s.enableDtrOnOpen) SetDtr(false);
  Flush();
  m_held.Reserve();
  return true;
}

bool TQtNetPort::Negotiate() {
  QElapsedTimer t;
  t.start();
  m_client.Start(static_cast<std::uint32_t>(m_settings.baud),
                 static_cast<std::uint8_t>(m_settings.dataBits));
  // A refusal of port control ends the loop too, but not as a failure: the connection is then used
  // without control of the lines.
  while (!m_client.Negotiated() && !m_client.ComPortRefused()) {
    WriteClientOutput();
    m_socket.flush();
    const qint64 left = kNetNegotiationTimeoutMs - t.elapsed();
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
      m_openFailure = NetClosedText(*m_name);
      return false;
    }
    if (left <= 0) {
      m_openFailure = NetNoNegotiationText(*m_name);
      return false;
    }
    // A wait without data goes back to the top, where the state and the time left tell a close
    // from a timeout.
    if (!m_socket.waitForReadyRead(static_cast<int>(left)) && m_socket.bytesAvailable() == 0)
      continue;
    const QByteArray in = m_socket.readAll();
    m_client.Receive(reinterpret_cast<const std::uint8_t*>(in.constData()),
                     static_cast<int>(in.size()));
  }
  m_comPortRefused = m_client.ComPortRefused();
  WriteClientOutput();
  // The time the whole negotiation took serves as the measured latency.
  if (m_name->latencyMs < 0) m_extraMs = static_cast<int>(t.elapsed());
  return true;
}

void TQtNetPort::WriteClientOutput() {
  if (!m_client.HasOutput()) return;
  const auto out = m_client.TakeOutput();
  m_socket.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()));
}

std::string TQtNetPort::OpenNote() const {
  return m_open && m_name ? NetOpenNote(*m_name, m_comPortRefused, m_extraMs) : std::string();
}

void TQtNetPort::Close() {
  m_poll.stop();
  m_held.Clear();
  m_open = false;
  // Keeps the abort from coming back through the socket's signals as a lost connection.
  const QSignalBlocker quiet(&m_socket);
  m_socket.abort();
}

void TQtNetPort::Flush() {
  if (!m_open) return;
  if (Rfc2217() && !m_comPortRefused) {
    m_client.Purge();
    WriteClientOutput();
    m_socket.flush();
  }
  // What has reached this end already, through the reader so that a command
  // cut in two stays whole.
  const QByteArray in = m_socket.readAll();
  if (Rfc2217()) {
    m_client.Receive(reinterpret_cast<const std::uint8_t*>(in.constData()),
                     static_cast<int>(in.size()));
    WriteClientOutput();
  }
  // Empties only the buffer; the count of dropped bytes and the allowance since the last send go
  // on.
  m_held.Clear();
}

// Shared by SetDtr and SetRts, which pass the client method to call. False means that the
// connection has no such lines to control.
bool TQtNetPort::SetLine(void (TRfc2217Client::*set)(bool), bool on) {
  if (!m_open || !Rfc2217() || m_comPortRefused) return false;
  (m_client.*set)(on);
  WriteClientOutput();
  m_socket.flush();
  return true;
}

bool TQtNetPort::SetDtr(bool on) { return SetLine(&TRfc2217Client::SetDtr, on); }
bool TQtNetPort::SetRts(bool on) { return SetLine(&TRfc2217Client::SetRts, on); }

// Returns count once the bytes are queued, not when they are sent, and otherwise 0; there is no
// partial result.
int TQtNetPort::Send(const std::uint8_t* data, int count) {
  if (!m_open || count <= 0) return 0;
  m_held.CommandSent();
  // Wait only while the transmit queue is full (on the wire, escaped), as for
  // a serial port; waitForBytesWritten does not run the event loop.
  QElapsedTimer stalled;
  stalled.start();
  // Twice the buffer size, since escaping can double a byte: with outBufSize 1024 the wait begins
  // at 2048 queued bytes.
  while (m_socket.bytesToWrite() >= 2 * m_settings.outBufSize) {
    const qint64 before = m_socket.bytesToWrite();
    m_socket.waitForBytesWritten(50);
    if (!m_open || m_socket.state() != QAbstractSocket::ConnectedState) return 0;
    // Progress restarts the clock, so outputTimeoutMs limits a standstill and not the whole wait.
    if (m_socket.bytesToWrite() < before) stalled.restart();
    if (stalled.elapsed() > m_settings.outputTimeoutMs) return 0;
  }
  if (Rfc2217()) {
    m_client.SendData(data, count);
    WriteClientOutput();
  } else {
    m_socket.write(reinterpret_cast<const char*>(data), count);
  }
  return count;
}

void TQtNetPort::WriteOut() {
  if (m_open) m_socket.flush();
}

void TQtNetPort::WaitUntilSent(int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (m_open && m_socket.bytesToWrite() > 0 && t.elapsed() < timeoutMs)
    m_socket.waitForBytesWritten(timeoutMs - static_cast<int>(t.elapsed()));
}

void TQtNetPort::OnReadyRead() {
  if (!m_open) return;
  const QByteArray in = m_socket.readAll();
  if (!Rfc2217()) {
    TakeData(in.constData(), in.size());
    return;
  }
  const auto data = m_client.Receive(reinterpret_cast<const std::uint8_t*>(in.constData()),
                                     static_cast<int>(in.size()));
  TakeData(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  WriteClientOutput();
}

void TQtNetPort::TakeData(const char* data, qsizetype size) {
  // Read before Take changes it, so a flood is reported only at the first drop after opening. With
  // a limit of 4096 and 4000 bytes held since the last send, 200 more keep 96, drop 104 and
  // report; later drops are only counted.
  const bool first = m_held.Dropped() == 0;
  if (m_held.Take(data, size) && first) ReportFlood();
  // A running timer is left alone, as a restart at each arrival would let steady input put off
  // delivery again and again.
  if (!m_held.Empty() && !m_poll.isActive()) m_poll.start(m_settings.pollingDelayMs);
}

void TQtNetPort::DeliverPending() {
  if (!m_open) return;
  // Taken out before Deliver, so a nested call from the receiver can't get the same bytes twice.
  const QByteArray chunk = m_held.Next(m_settings.inBufSize);
  if (!chunk.isEmpty())
    Deliver(reinterpret_cast<const std::uint8_t*>(chunk.constData()),
            static_cast<int>(chunk.size()));
  // Tested anew because the receiver may have closed the port or started the timer meanwhile.
  if (m_open && !m_held.Empty() && !m_poll.isActive()) m_poll.start(m_settings.pollingDelayMs);
}

void TQtNetPort::OnBroken() {
  if (m_losing || !m_open) return;
  m_losing = true;
  // Queued, so that the socket is not aborted from inside its own signal.
  QMetaObject::invokeMethod(this, &TQtNetPort::LoseDevice, Qt::QueuedConnection);
}

void TQtNetPort::LoseDevice() {
  if (!m_losing) return;
  m_losing = false;
  // The last bytes before the close still count (a reply cut short).
  if (m_socket.bytesAvailable() > 0) OnReadyRead();
  DeliverPending();
  Close();
  ReportLost();
}

}  // namespace ruva::platform
