/*
 * Passes each serial port call on to a port object chosen by the device name. Open and BeginOpen
 * go through PortFor, which keeps the present port while the transport stays the same and
 * otherwise makes and connects a new one. The other calls use whatever port is there and return a
 * neutral value (false, 0 or empty text) before the first open. Events travel back through
 * handlers that capture this object.
 */
#include "link/PortByName.h"

#include <cctype>

#include "link/Rfc2217.h"

namespace ruva::link {

ETransport TransportOf(std::string_view device) {
  if (!IsNetPortName(device)) return ETransport::Tty;
  // A malformed network name still goes to its scheme's port, which says why.
  constexpr std::string_view kRaw = "socket://";
  if (device.size() < kRaw.size()) return ETransport::Rfc2217;
  for (std::size_t i = 0; i < kRaw.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(device[i])) != kRaw[i]) return ETransport::Rfc2217;
  return ETransport::RawTcp;
}

TPortByName::~TPortByName() {
  if (!m_port) return;  // no handler runs from here
  m_port->CancelOpen();
  m_port->Close();
}

ISerialPort& TPortByName::PortFor(const std::string& device) {
  const ETransport transport = TransportOf(device);
  // The null test is needed because m_transport starts as Tty: a first terminal name would
  // otherwise match with no port made.
  if (!m_port || transport != m_transport) {
    if (m_port) m_port->CancelOpen();
    // The assignment destroys the old port, so a pointer taken earlier from Current() must not be
    // used after an open that changes the transport.
    m_port = Make(transport);
    m_transport = transport;
    m_port->SetReceiveHandler(
        [this](const std::uint8_t* data, int count) { Deliver(data, count); });
    m_port->SetLostHandler([this] { ReportLost(); });
    m_port->SetFloodHandler([this] { ReportFlood(); });
    m_port->SetOpenedHandler([this] { ReportOpened(); });
  }
  return *m_port;
}

bool TPortByName::Open(const std::string& device, const TSerialSettings& settings) {
  // While a port is open the device name is not looked at, so moving to another device takes a
  // Close first.
  if (IsOpen()) return true;
  return PortFor(device).Open(device, settings);
}

ISerialPort::EOpen TPortByName::BeginOpen(const std::string& device,
                                          const TSerialSettings& settings) {
  if (IsOpen()) return EOpen::Open;
  return PortFor(device).BeginOpen(device, settings);
}

bool TPortByName::Opening() const { return m_port && m_port->Opening(); }
void TPortByName::CancelOpen() {
  if (m_port) m_port->CancelOpen();
}

void TPortByName::Close() {
  if (m_port) m_port->Close();
}
bool TPortByName::IsOpen() const { return m_port && m_port->IsOpen(); }
void TPortByName::Flush() {
  if (m_port) m_port->Flush();
}
void TPortByName::DropInput() {
  if (m_port) m_port->DropInput();
}
bool TPortByName::SetDtr(bool on) { return m_port && m_port->SetDtr(on); }
bool TPortByName::SetRts(bool on) { return m_port && m_port->SetRts(on); }
int TPortByName::Send(const std::uint8_t* data, int count) {
  return m_port ? m_port->Send(data, count) : 0;
}
void TPortByName::WriteOut() {
  if (m_port) m_port->WriteOut();
}
std::string TPortByName::OpenFailure() const {
  return m_port ? m_port->OpenFailure() : std::string();
}
std::string TPortByName::LossReason() const {
  return m_port ? m_port->LossReason() : std::string();
}
std::uint64_t TPortByName::DroppedBytes() const { return m_port ? m_port->DroppedBytes() : 0; }
int TPortByName::ExtraAnswerMs() const { return m_port ? m_port->ExtraAnswerMs() : 0; }
std::string TPortByName::OpenNote() const { return m_port ? m_port->OpenNote() : std::string(); }

}  // namespace ruva::link
