/*
 * Runs a TCP connection as a serial port, driven by the socket's signals and two single-shot
 * timers. The blocking and the event-loop open share their preparation, negotiation steps and
 * completion, and differ in who does the waiting. Once open, arriving bytes pass through the
 * transport's Received into the held input, and the poll timer hands them on in chunks; outgoing
 * bytes pass through its Encode into the socket's write queue. A break or a cut-off raises
 * m_losing and queues LoseDevice, which delivers, closes and reports, in that order.
 */
#include "platform/QtNetPort.h"

#include <QElapsedTimer>
#include <algorithm>

#include "link/NetPort.h"
#include "link/PortLock.h"

namespace ruva::platform {

using namespace ruva::link;

TQtNetPort::TQtNetPort() {
  m_poll.setSingleShot(true);
  m_openTimer.setSingleShot(true);
  connect(&m_poll, &QTimer::timeout, this, &TQtNetPort::DeliverPending);
  connect(&m_openTimer, &QTimer::timeout, this, &TQtNetPort::OpenStep);
  connect(&m_socket, &QTcpSocket::connected, this, &TQtNetPort::OnConnected);
  connect(&m_socket, &QTcpSocket::readyRead, this, &TQtNetPort::OnReadyRead);
  connect(&m_socket, &QTcpSocket::disconnected, this, &TQtNetPort::OnBroken);
  // One break can raise both errorOccurred and disconnected. OnBroken takes either, and m_losing
  // turns the second into a no-op.
  connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { OnBroken(); });
}

TQtNetPort::~TQtNetPort() {
  // The derived transport is already destroyed here, so a signal that led to OpenStep or
  // OnReadyRead would end in a pure virtual call.
  m_socket.disconnect(this);
  m_openTimer.stop();
  m_opening = false;
  CloseSocket();
}

bool TQtNetPort::PrepareOpen(const std::string& device, const TSerialSettings& s) {
  m_settings = s;
  m_losing = false;
  m_openFailure.clear();
  m_lossReason.clear();
  m_held.Reset(static_cast<std::size_t>(s.holdLimit));
  const auto name = ParseNetPortName(device);
  if (!name) {
    m_openFailure = NetBadNameText(name.Error());
    return false;
  }
  m_name = name.Value();
  // Names under .invalid are reserved and do not resolve, so this fails at once instead of waiting
  // for a lookup.
  if (IsReservedInvalidHost(m_name.host)) {
    m_openFailure = NetUnresolvedText(m_name, "a name under .invalid");
    return false;
  }
  // A latency of 40 in the name gives 40 here. A negative one gives 0 for now, and the rfc2217
  // negotiation then puts its measured round trip in its place.
  m_extraMs = m_name.latencyMs > 0 ? m_name.latencyMs : 0;
  // Qt reads from the system no further ahead than this.
  m_socket.setReadBufferSize(static_cast<qint64>(kNetMostQueuedBytes));
  return true;
}

// Call this before aborting the socket: the text is built from the socket's current error and
// error string.
std::string TQtNetPort::ConnectFailureText() const {
  switch (m_socket.error()) {
    case QAbstractSocket::HostNotFoundError:
      return NetUnresolvedText(m_name, m_socket.errorString().toStdString());
    case QAbstractSocket::ConnectionRefusedError:
      return NetNothingListensText(m_name);
    case QAbstractSocket::SocketTimeoutError:
      return NetNoAnswerText(m_name);
    case QAbstractSocket::SocketResourceError:
      return OpenFilesExhausted() ? TooManyOpenFilesText() : m_socket.errorString().toStdString();
    default:
      return NetEndText(m_name) + ": " + m_socket.errorString().toStdString();
  }
}

bool TQtNetPort::CompleteOpen() {
  if (m_socket.state() != QAbstractSocket::ConnectedState) {
    // Closed while its signals were held back: no loss would be reported.
    m_openFailure = NetClosedText(m_name);
    return false;
  }
  // Set before SetDtr and Flush, since both return at once while the port is not open.
  m_open = true;
  if (!m_settings.enableDtrOnOpen) SetDtr(false);
  Flush();
  m_held.Reserve();
  return true;
}

bool TQtNetPort::Open(const std::string& device, const TSerialSettings& s) {
  if (m_open) return true;
  CancelOpen();
  if (!PrepareOpen(device, s)) return false;
  // Blocking, bounded: the open of a serial port blocks the window too.
  const QSignalBlocker quiet(&m_socket);
  m_socket.connectToHost(QString::fromStdString(m_name.host), m_name.port);
  if (!m_socket.waitForConnected(kNetConnectTimeoutMs)) {
    m_openFailure = ConnectFailureText();
    m_socket.abort();
    return false;
  }
  m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  QElapsedTimer clock;
  clock.start();
  // Negotiation times count from the established connection, so the time spent connecting does not
  // use up the negotiation's limit.
  StartNegotiation(0);
  auto state = NegotiationStep(clock.elapsed());
  while (state == EStep::Negotiating) {
    m_socket.flush();
    m_socket.waitForReadyRead(NegotiationWaitMs(clock.elapsed()));
    state = NegotiationStep(clock.elapsed());
  }
  if (state == EStep::Failed || !CompleteOpen()) {
    m_socket.abort();
    return false;
  }
  return true;
}

// ReportOpened follows a Pending result; Open and Failed are final answers and raise no handler.
ISerialPort::EOpen TQtNetPort::BeginOpen(const std::string& device, const TSerialSettings& s) {
  if (m_open) return EOpen::Open;
  CancelOpen();
  if (!PrepareOpen(device, s)) return EOpen::Failed;
  // Set before connecting, because OnConnected and OnBroken ignore a socket that has neither a
  // pending nor a finished open.
  m_opening = true;
  m_connected = false;
  m_socket.connectToHost(QString::fromStdString(m_name.host), m_name.port);
  m_openTimer.start(kNetConnectTimeoutMs);
  return EOpen::Pending;
}

// Ends a pending open silently: the caller gets no ReportOpened for it.
void TQtNetPort::CancelOpen() {
  if (!m_opening) return;
  m_opening = false;
  m_openTimer.stop();
  const QSignalBlocker quiet(&m_socket);
  m_socket.abort();
}

void TQtNetPort::OnConnected() {
  if (!m_opening) return;
  m_connected = true;
  m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  m_openClock.start();
  StartNegotiation(0);
  // Stepping at once opens a transport without negotiation right here; for the other it replaces
  // the connect's limit on m_openTimer with the negotiation's.
  OpenStep();
}

// A step of a pending open: the connect's time limit, or the negotiation
// with what has arrived (or the connection's end, which it reads as such).
void TQtNetPort::OpenStep() {
  if (!m_opening) return;
  if (!m_connected) {
    // Still looking up or connecting means that the timer ran out; in another state the socket has
    // failed and holds the reason.
    m_openFailure = m_socket.state() == QAbstractSocket::ConnectingState ||
                            m_socket.state() == QAbstractSocket::HostLookupState
                        ? NetNoAnswerText(m_name)
                        : ConnectFailureText();
    return EndPendingOpen(false);
  }
  const auto state = NegotiationStep(m_openClock.elapsed());
  if (state == EStep::Negotiating) {
    m_openTimer.start(std::max(1, NegotiationWaitMs(m_openClock.elapsed())));
    // A step reads a few buffers; the rest on the next turn of the event loop.
    if (m_socket.bytesAvailable() > 0)
      QMetaObject::invokeMethod(this, &TQtNetPort::OpenStep, Qt::QueuedConnection);
    return;
  }
  // CompleteOpen runs only after Done; a failed step has left its own text in m_openFailure.
  EndPendingOpen(state == EStep::Done && CompleteOpen());
}

void TQtNetPort::EndPendingOpen(bool opened) {
  m_opening = false;
  m_openTimer.stop();
  if (!opened) {
    const QSignalBlocker quiet(&m_socket);
    m_socket.abort();
  }
  // Comes last, so that the handler finds Opening() false and IsOpen() settled.
  ReportOpened();
}

// Stalled is returned after the bytes were queued, so repeating the call would send them twice.
INetIo::EWrite TQtNetPort::Write(const std::uint8_t* data, std::size_t count) {
  if (m_socket.state() != QAbstractSocket::ConnectedState) return EWrite::Broken;
  if (m_socket.write(reinterpret_cast<const char*>(data), static_cast<qint64>(count)) < 0)
    return EWrite::Broken;
  // A peer that does not read lets our answers pile up here.
  return m_socket.bytesToWrite() > static_cast<qint64>(kNetMostQueuedBytes) ? EWrite::Stalled
                                                                            : EWrite::Ok;
}

// Returns 0 when nothing has arrived yet and -1 at the end of the connection or on a read error.
// Buffered bytes are handed out before the state is looked at, which lets LoseDevice still collect
// what came before a close.
int TQtNetPort::Read(std::uint8_t* data, int max) {
  if (m_socket.bytesAvailable() == 0)
    return m_socket.state() == QAbstractSocket::ConnectedState ? 0 : -1;
  const qint64 n = m_socket.read(reinterpret_cast<char*>(data), max);
  return n < 0 ? -1 : static_cast<int>(n);
}

// Blocking the signals keeps the abort from being taken for a loss by OnBroken. The abort also
// discards unsent bytes, so call WaitUntilSent first when they matter.
void TQtNetPort::CloseSocket() {
  m_poll.stop();
  m_held.Clear();
  m_open = false;
  const QSignalBlocker quiet(&m_socket);
  m_socket.abort();
}

void TQtNetPort::DrainReceived() {
  std::uint8_t buffer[4096];
  // At most 64 reads of 4096 bytes, 262144 in all.
  for (int i = 0; i < 64 && m_open; ++i) {  // bounded: a peer that never stops is a flood
    const int n = Read(buffer, sizeof buffer);
    if (n <= 0) break;
    Received(buffer, n);
  }
}

int TQtNetPort::Send(const std::uint8_t* data, int count) {
  if (!m_open || count <= 0) return 0;
  m_held.CommandSent();
  // Wait only while the transmit queue is full (on the wire, escaped), as for
  // a serial port; waitForBytesWritten does not run the event loop.
  QElapsedTimer stalled;
  stalled.start();
  // Telnet doubles a data byte of 0xFF, so a full buffer can take twice its size on the wire: with
  // outBufSize 1024, the wait lasts while 2048 bytes or more are unsent.
  while (m_socket.bytesToWrite() >= 2 * m_settings.outBufSize) {
    const qint64 before = m_socket.bytesToWrite();
    m_socket.waitForBytesWritten(50);
    // The wait can emit socket signals whose handlers close the port, so both conditions are
    // tested again after it.
    if (!m_open || m_socket.state() != QAbstractSocket::ConnectedState) return 0;
    // Progress restarts the clock, so a slow peer is given up only after a full outputTimeoutMs
    // without a byte leaving.
    if (m_socket.bytesToWrite() < before) stalled.restart();
    if (stalled.elapsed() > m_settings.outputTimeoutMs) return 0;
  }
  Encode(data, count);
  // The caller's count, not the encoded length.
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
  m_readQueued = false;
  if (m_opening) return OpenStep();
  if (!m_open || m_losing) return;
  // One batch per turn of the event loop, so that a peer that streams leaves
  // the window its menus and timers.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(2 * m_settings.holdLimit));
  const int n = Read(buffer.data(), static_cast<int>(buffer.size()));
  if (n > 0) Received(buffer.data(), n);
  // Received may have closed or cut off the port. The queued call is needed because readyRead is
  // not raised again for bytes already buffered.
  if (m_open && !m_losing && m_socket.bytesAvailable() > 0 && !m_readQueued) {
    m_readQueued = true;
    QMetaObject::invokeMethod(this, &TQtNetPort::OnReadyRead, Qt::QueuedConnection);
  }
}

void TQtNetPort::TakeData(const std::uint8_t* data, std::size_t size) {
  // Read before Take, so that a continuing flood is not reported again with every batch.
  const bool first = m_held.Dropped() == 0;
  if (m_held.Take(data, size) && first) ReportFlood();
  // A running timer is left alone; restarting it at each arrival would let a streaming peer
  // postpone delivery indefinitely.
  if (!m_held.Empty() && !m_poll.isActive()) m_poll.start(m_settings.pollingDelayMs);
}

void TQtNetPort::DeliverPending() {
  if (!m_open) return;
  const auto chunk = m_held.Next(static_cast<std::size_t>(m_settings.inBufSize));
  if (!chunk.empty()) Deliver(chunk.data(), static_cast<int>(chunk.size()));
  // Deliver can close the port, hence the second look at m_open. With inBufSize 256, 600 held
  // bytes go out as 256, 256 and 88 over three polls.
  if (m_open && !m_held.Empty() && !m_poll.isActive()) m_poll.start(m_settings.pollingDelayMs);
}

// The first reason stands. The close is queued because callers are still in the middle of reading
// or writing.
void TQtNetPort::CutOff(const std::string& why) {
  if (m_losing || !m_open) return;
  m_lossReason = why;
  m_cutOff = true;
  m_losing = true;
  QMetaObject::invokeMethod(this, &TQtNetPort::LoseDevice, Qt::QueuedConnection);
}

void TQtNetPort::OnBroken() {
  if (m_opening) {
    // Not inside the socket's signal: the step aborts the socket.
    QMetaObject::invokeMethod(this, &TQtNetPort::OpenStep, Qt::QueuedConnection);
    return;
  }
  if (m_losing || !m_open) return;
  m_lossReason = NetLostText(m_name);
  m_cutOff = false;
  m_losing = true;
  QMetaObject::invokeMethod(this, &TQtNetPort::LoseDevice, Qt::QueuedConnection);
}

void TQtNetPort::LoseDevice() {
  if (!m_losing) return;
  // The last bytes before a close still count (a reply cut short); a peer
  // that was cut off has nothing more to say.
  if (!m_cutOff) {
    // Lowered so that CutOff still works during the drain. A second LoseDevice queued by it finds
    // m_losing false and returns, which keeps the report single.
    m_losing = false;
    DrainReceived();
    m_losing = true;
  }
  // Has to precede CloseSocket, which clears the held input.
  DeliverPending();
  m_losing = false;
  CloseSocket();
  ReportLost();
}

// ---- socket://

void TQtSocketPort::Flush() {
  if (!IsOpen()) return;
  m_socket.readAll();  // what has reached this end already
  m_held.Clear();
}

void TQtSocketPort::Received(const std::uint8_t* data, int count) {
  TakeData(data, static_cast<std::size_t>(count));
}

void TQtSocketPort::Encode(const std::uint8_t* data, int count) {
  // A Broken result needs no action here, as the socket's own signals lead to OnBroken.
  if (Write(data, static_cast<std::size_t>(count)) == EWrite::Stalled)
    CutOff(NetStoppedReadingText(m_name));
}

std::string TQtSocketPort::OpenNote() const {
  return IsOpen() ? NetOpenNote(m_name, false, m_extraMs) : std::string();
}

// ---- rfc2217://

void TQtRfc2217Port::StartNegotiation(std::int64_t nowMs) {
  // Nothing agreed with an earlier server may carry over, so the client is renewed before the
  // handshake is built on it.
  m_client = TRfc2217Client();
  m_comPortRefused = false;
  m_handshake.emplace(m_client, m_name);
  m_handshake->Start(m_settings, nowMs);
}

TQtNetPort::EStep TQtRfc2217Port::NegotiationStep(std::int64_t nowMs) {
  const EStep state = m_handshake->Step(*this, nowMs);
  if (state == EStep::Failed) m_openFailure = m_handshake->Failure();
  if (state == EStep::Done) {
    // A refused COM-PORT-OPTION still counts as Done: the port carries data, while SetLine returns
    // false and Flush skips the purge.
    m_comPortRefused = m_client.ComPortRefused();
    if (m_name.latencyMs < 0) m_extraMs = m_handshake->RoundTripMs();
  }
  return state;
}

int TQtRfc2217Port::NegotiationWaitMs(std::int64_t nowMs) const {
  return m_handshake->WaitMs(nowMs);
}

// Call after each client operation that may queue output. False means that CutOff was called and
// the caller must stop.
bool TQtRfc2217Port::WriteClient() {
  const TStatus sent = WriteClientOutput(m_client, *this, m_name);
  if (sent) return true;
  CutOff(sent.Error());
  return false;
}

std::string TQtRfc2217Port::OpenNote() const {
  return IsOpen() ? NetOpenNote(m_name, m_comPortRefused, m_extraMs) : std::string();
}

void TQtRfc2217Port::Flush() {
  if (!IsOpen()) return;
  if (!m_comPortRefused) {
    m_client.Purge();
    if (!WriteClient()) return;
    m_socket.flush();
  }
  // What has reached this end already, through the reader so that a command
  // cut in two stays whole; its data is stale.
  std::uint8_t buffer[4096];
  for (int i = 0; i < 64 && IsOpen(); ++i) {  // bounded: a peer that never stops is a flood
    const int n = Read(buffer, sizeof buffer);
    if (n <= 0) break;
    m_client.Receive(buffer, n);
    if (const auto storm = OptionStormFailure(m_client, m_name); !storm)
      return CutOff(storm.Error());
    // Stale input can hold option requests, and those still need their answers.
    if (!WriteClient()) return;
  }
  m_held.Clear();
}

void TQtRfc2217Port::Received(const std::uint8_t* data, int count) {
  const auto bytes = m_client.Receive(data, count);
  if (const auto storm = OptionStormFailure(m_client, m_name); !storm) return CutOff(storm.Error());
  TakeData(bytes.data(), bytes.size());
  // Sends the replies that Receive queued. If a flood handler has closed the port meanwhile, the
  // write fails and CutOff ignores it.
  WriteClient();
}

void TQtRfc2217Port::Encode(const std::uint8_t* data, int count) {
  m_client.SendData(data, count);
  WriteClient();
}

bool TQtRfc2217Port::SetLine(void (TRfc2217Client::*set)(bool), bool on) {
  if (!IsOpen() || m_comPortRefused) return false;
  (m_client.*set)(on);
  if (!WriteClient()) return false;
  m_socket.flush();
  // True means the request was written, not that the server has confirmed it.
  return true;
}

}  // namespace ruva::platform
