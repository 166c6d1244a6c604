#include "platform/QtTtyPort.h"

#include <QElapsedTimer>
#include <algorithm>
#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <vector>

#include "link/PortLock.h"

namespace ruva::platform {

std::string DescribeOpenFailure(QSerialPort::SerialPortError error, const std::string& device,
                                const std::string& systemText) {
  switch (error) {
    case QSerialPort::DeviceNotFoundError:
      return "there is no such device";
    case QSerialPort::OpenError:
      return "it is already open in this program";
    case QSerialPort::UnsupportedOperationError:
      return "it is not a serial port (" + systemText + ")";
    case QSerialPort::PermissionError: {
#ifdef Q_OS_UNIX
      // Qt says "permission" also when another program holds the device or its
      // lock file, and when the lock file cannot be opened at all.
      struct stat st {};
      if (access(device.c_str(), R_OK | W_OK) == 0) return ruva::link::DescribeRefusedPort(device);
      std::string groupName = "dialout";
      if (stat(device.c_str(), &st) == 0)
        if (const struct group* g = getgrgid(st.st_gid)) groupName = g->gr_name;
      return "permission denied; your user must be in the group '" + groupName +
             "' that owns the device (log in again after adding it)";
#else
      return "access denied; another program may be using it";
#endif
    }
    default:
      if (ruva::link::OpenFilesExhausted()) return ruva::link::TooManyOpenFilesText();
      return systemText.empty() ? "it does not open" : systemText;
  }
}

TQtTtyPort::TQtTtyPort() {
  m_poll.setSingleShot(true);
  connect(&m_poll, &QTimer::timeout, this, &TQtTtyPort::DeliverPending);
  connect(&m_port, &QSerialPort::readyRead, this, &TQtTtyPort::OnReadyRead);
  connect(&m_port, &QSerialPort::errorOccurred, this, &TQtTtyPort::OnError);
}

TQtTtyPort::~TQtTtyPort() { CloseDevice(); }

bool TQtTtyPort::Open(const std::string& device, const ruva::link::TSerialSettings& s) {
  if (IsOpen()) return true;
  m_settings = s;
  m_losing = false;
  m_openFailure.clear();
  m_held.Reset(static_cast<std::size_t>(s.holdLimit));
  m_dropStale = false;
  m_port.setPortName(QString::fromStdString(device));
  m_port.setReadBufferSize(0);  // chunks are cut to inBufSize on delivery
  if (!m_port.open(QIODevice::ReadWrite)) {
    m_openFailure = DescribeOpenFailure(m_port.error(), device, m_port.errorString().toStdString());
    m_port.clearError();
    return false;
  }
  const bool ok =
      m_port.setBaudRate(s.baud) &&
      m_port.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) &&
      m_port.setParity(s.parity ? QSerialPort::EvenParity : QSerialPort::NoParity) &&
      m_port.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
      m_port.setFlowControl(s.hwHandshaking   ? QSerialPort::HardwareControl
                            : s.swHandshaking ? QSerialPort::SoftwareControl
                                              : QSerialPort::NoFlowControl);
  if (!ok) {
    m_openFailure = "it is not a serial port (" + m_port.errorString().toStdString() + ")";
    m_port.close();
    m_port.clearError();
    return false;
  }
  // Linux raises DTR on every open of a tty.
  SetDtr(s.enableDtrOnOpen);
  // Bytes left from before can be read right after opening.
  m_port.clear(QSerialPort::AllDirections);
  m_port.readAll();
  m_held.Reserve();
  return true;
}

void TQtTtyPort::Close() { CloseDevice(); }

void TQtTtyPort::CloseDevice() {
  m_poll.stop();
  m_held.Clear();
  if (m_port.isOpen()) m_port.close();
  m_port.clearError();
}

void TQtTtyPort::Flush() {
  if (!m_port.isOpen()) return;
  m_port.clear(QSerialPort::AllDirections);
  m_port.readAll();  // what Qt had already buffered
  m_held.Clear();
}

bool TQtTtyPort::SetDtr(bool on) {
  if (!m_port.isOpen()) return false;
  const bool ok = m_port.setDataTerminalReady(on);
  if (!ok) m_port.clearError();  // no modem lines (a pseudo-terminal): harmless
  return ok;
}

bool TQtTtyPort::SetRts(bool on) {
  if (!m_port.isOpen()) return false;
  const bool ok = m_port.setRequestToSend(on);
  if (!ok) m_port.clearError();
  return ok;
}

int TQtTtyPort::Send(const std::uint8_t* data, int count) {
  if (!m_port.isOpen() || count <= 0) return 0;
  // The first command after a flood: nothing received before it can be its
  // answer, so a START never completes on what the flood left behind.
  if (m_dropStale) {
    m_dropStale = false;
    m_port.clear(QSerialPort::Input);
    m_held.Clear();
  }
  m_held.CommandSent();
  // Wait only while the transmit queue is full, and give up after the output
  // time-out without progress. waitForBytesWritten does not run the event loop.
  QElapsedTimer stalled;
  stalled.start();
  while (m_port.bytesToWrite() >= m_settings.outBufSize) {
    const qint64 before = m_port.bytesToWrite();
    m_port.waitForBytesWritten(50);
    if (!m_port.isOpen()) return 0;
    if (m_port.bytesToWrite() < before) stalled.restart();
    if (stalled.elapsed() > m_settings.outputTimeoutMs) return 0;  // -(bytes queued), none
  }
  const qint64 n = m_port.write(reinterpret_cast<const char*>(data), count);
  return n < 0 ? 0 : static_cast<int>(n);
}

void TQtTtyPort::WriteOut() {
  if (m_port.isOpen()) m_port.flush();
}

void TQtTtyPort::WaitUntilSent(int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (m_port.isOpen() && m_port.bytesToWrite() > 0 && t.elapsed() < timeoutMs)
    m_port.waitForBytesWritten(timeoutMs - static_cast<int>(t.elapsed()));
}

void TQtTtyPort::OnReadyRead() {
  // Qt's own buffer is left unbounded (readBufferSize 0) and emptied at every
  // read, so it never holds more than one read of Qt's.
  const QByteArray in = m_port.readAll();
  // Held, and since the last command: the instrument sends one reply per
  // command, so more than holdLimit either way is a flood.
  const bool first = m_held.Dropped() == 0;
  if (m_held.Take(reinterpret_cast<const std::uint8_t*>(in.constData()),
                  static_cast<std::size_t>(in.size()))) {
    m_dropStale = true;
    if (first) ReportFlood();
  }
  if (!m_held.Empty() && !m_poll.isActive()) m_poll.start(m_settings.pollingDelayMs);
}

void TQtTtyPort::DeliverPending() {
  if (!m_port.isOpen()) return;
  const auto chunk = m_held.Next(static_cast<std::size_t>(m_settings.inBufSize));
  if (!chunk.empty()) Deliver(chunk.data(), static_cast<int>(chunk.size()));
  if (m_port.isOpen() && !m_held.Empty() && !m_poll.isActive())
    m_poll.start(m_settings.pollingDelayMs);
}

void TQtTtyPort::OnError(QSerialPort::SerialPortError e) {
  if (e != QSerialPort::ReadError && e != QSerialPort::ResourceError &&
      e != QSerialPort::WriteError)
    return;
  ++m_deviceErrors;
  if (m_losing || !m_port.isOpen()) return;
  m_losing = true;
  // Not inside the signal: close from the event loop, once.
  QMetaObject::invokeMethod(this, &TQtTtyPort::LoseDevice, Qt::QueuedConnection);
}

void TQtTtyPort::LoseDevice() {
  if (!m_losing) return;
  CloseDevice();
  m_losing = false;
  ReportLost();
}

}  // namespace ruva::platform
