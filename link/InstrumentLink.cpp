/*
 * Opens and closes a borrowed serial port and keeps a state with the reasons behind it, from which
 * the hint text is built. Both ways of opening first ask DeviceToOpen for the device, then record
 * the failure text and set the state; a pending open finishes later in Opened, which the port's
 * handler calls. State changes go through SetState, which runs the program's handler at once, so
 * reasons must be stored before it is called. Calls that touch the lines or the queues do nothing
 * while the port is closed.
 */
#include "link/InstrumentLink.h"

#include "link/LinkConfig.h"
#include "link/PortMap.h"

namespace ruva::link {

TInstrumentLink::TInstrumentLink(ISerialPort& port, const TSerialSettings& settings,
                                 std::uint8_t designPort, std::string workDir)
    : m_port(port), m_settings(settings), m_comPort(designPort), m_workDir(std::move(workDir)) {
  // The state stays the same; setting it again only runs the change handler, so that the hint can
  // pick up the flood note.
  m_port.SetFloodHandler([this] {
    m_flooded = true;
    SetState(m_state);
  });
  m_port.SetOpenedHandler([this] { Opened(); });
}

// Both handlers capture this, and the port is only borrowed and may outlive the link, so they are
// taken off here.
TInstrumentLink::~TInstrumentLink() {
  m_port.SetFloodHandler({});
  m_port.SetOpenedHandler({});
}

void TInstrumentLink::SetComPort(std::uint8_t n) {
  if (!m_port.IsOpen()) m_comPort = n;
}

// Clears what the last open left (flood mark, loss reason) before the new attempt. With no device
// it sets the failure text and the state itself, so callers just return.
std::optional<std::string> TInstrumentLink::DeviceToOpen() {
  auto [device, problem] = LookUpPort(m_comPort, PortMapPath());
  m_device = device.value_or(std::string());
  m_mapProblem = std::move(problem);
  m_flooded = false;
  m_lossReason.clear();
  if (!device) {
    m_failure = "no device belongs to this port";
    SetState(EPortState::OpenFailed);
  }
  return device;
}

ISerialPort::EOpen TInstrumentLink::BeginOpen() {
  // A second call while open or pending changes nothing, so the state and the device text stay
  // with the running attempt.
  if (m_port.IsOpen()) return ISerialPort::EOpen::Open;
  if (m_port.Opening()) return ISerialPort::EOpen::Pending;
  const auto device = DeviceToOpen();
  if (!device) return ISerialPort::EOpen::Failed;
  const auto result = m_port.BeginOpen(*device, m_settings);
  if (result == ISerialPort::EOpen::Pending) {
    m_failure.clear();
    SetState(EPortState::Connecting);
  } else {
    m_failure = result == ISerialPort::EOpen::Open ? std::string() : m_port.OpenFailure();
    SetState(result == ISerialPort::EOpen::Open ? EPortState::Open : EPortState::OpenFailed);
  }
  return result;
}

void TInstrumentLink::Opened() {
  // The handler brings no result, so success is read from the port itself.
  const bool ok = m_port.IsOpen();
  m_failure = ok ? std::string() : m_port.OpenFailure();
  SetState(ok ? EPortState::Open : EPortState::OpenFailed);
}

void TInstrumentLink::CancelOpen() {
  if (!m_port.Opening()) return;
  m_port.CancelOpen();
  SetState(EPortState::NotOpened);
}

bool TInstrumentLink::Open() {
  if (m_port.IsOpen()) return true;
  CancelOpen();
  const auto device = DeviceToOpen();
  if (!device) return false;
  const bool ok = m_port.Open(*device, m_settings);
  m_failure = ok ? std::string() : m_port.OpenFailure();
  SetState(ok ? EPortState::Open : EPortState::OpenFailed);
  return ok;
}

void TInstrumentLink::Close() {
  CancelOpen();
  // After a loss or a failed open the port is already closed, so this leaves the state and its
  // reason standing.
  if (!m_port.IsOpen()) return;
  m_port.Close();
  SetState(EPortState::NotOpened);
}

void TInstrumentLink::MarkLost() {
  m_lossReason = m_port.LossReason();
  SetState(EPortState::Lost);
}

void TInstrumentLink::SetState(EPortState s) {
  m_state = s;
  if (m_onStateChange) m_onStateChange();
}

TInstrumentLink::EPortState TInstrumentLink::PortState() const {
  // A loss that the port has not reported (yet) still reads as open.
  return m_state == EPortState::Open && !m_port.IsOpen() ? EPortState::NotOpened : m_state;
}

std::string TInstrumentLink::PortStateText() const {
  const std::string state = StateText();
  return m_mapProblem.empty() ? state : state + "\n" + m_mapProblem;
}

std::string TInstrumentLink::StateText() const {
  // The number is held from 0, so 1 reads as COM-2.
  const std::string port = "COM-" + std::to_string(m_comPort + 1);
  const std::string device = m_device.empty() ? port : port + " (" + m_device + ")";
  switch (PortState()) {
    case EPortState::Open: {
      const std::string note = m_port.OpenNote();
      return device + ": open" + (note.empty() ? std::string() : "; " + note) +
             (m_flooded ? std::string("; ") + kFloodText + ", and what it sends beyond is dropped"
                        : std::string());
    }
    case EPortState::Lost:
      if (!m_lossReason.empty())
        return device + ": the device went away (" + m_lossReason + "); START connects again";
      return device + ": the device went away; choose the port again";
    case EPortState::OpenFailed:
      return device + ": cannot be opened" + (m_failure.empty() ? "" : ": " + m_failure);
    case EPortState::Connecting:
      return device + ": connecting\u2026";
    case EPortState::NotOpened:
      break;
  }
  return device + ": not open";
}

void TInstrumentLink::Flush() {
  if (m_port.IsOpen()) m_port.Flush();
}

void TInstrumentLink::SetDtr(bool on) {
  if (m_port.IsOpen()) m_port.SetDtr(on);
}

void TInstrumentLink::SetRts(bool on) {
  if (m_port.IsOpen()) m_port.SetRts(on);
}

int TInstrumentLink::SendByte(std::uint8_t b) {
  if (!m_port.IsOpen()) return 0;
  return m_port.Send(&b, 1);
}

void TInstrumentLink::WriteOut() {
  if (m_port.IsOpen()) m_port.WriteOut();
}

void ResetPulse(ISerialPort& port, TTickCounter& ticks, bool flushFirst) {
  if (!port.IsOpen()) return;
  if (flushFirst) port.Flush();
  port.SetDtr(false);
  // The condition never holds, so it cannot cut the wait short while DTR is low.
  ticks.TimedWait(kResetPulseTicks, [] { return false; });
  // The port may have gone away during the wait; the lines then stay as they are.
  if (!port.IsOpen()) return;
  port.SetDtr(true);
  port.SetRts(true);
}

void TInstrumentLink::ResetPulse(TTickCounter& ticks, bool flushFirst) {
  // Qualified because the plain name would find this member and not the free function.
  link::ResetPulse(m_port, ticks, flushFirst);
}

std::optional<std::uint8_t> TInstrumentLink::ReadLinkConfig() const {
  return ReadLinkConfigFile(ConfigPath());
}

bool TInstrumentLink::WriteLinkConfig() const {
  return WriteLinkConfigFile(ConfigPath(), m_comPort);
}

std::string TInstrumentLink::ConfigPath() const {
  // An empty folder gives the bare name, as a leading slash would point to the root folder.
  return m_workDir.empty() ? kLinkConfigFileName : m_workDir + "/" + kLinkConfigFileName;
}

std::string TInstrumentLink::PortMapPath() const {
  return m_workDir.empty() ? kPortMapFileName : m_workDir + "/" + kPortMapFileName;
}

}  // namespace ruva::link
