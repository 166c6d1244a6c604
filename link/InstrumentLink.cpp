#include "link/InstrumentLink.h"

#include "link/LinkConfig.h"
#include "link/PortMap.h"

namespace ruva::link {

TInstrumentLink::TInstrumentLink(ISerialPort& port, const TSerialSettings& settings,
                                 std::uint8_t designPort, std::string workDir)
    : m_port(port), m_settings(settings), m_comPort(designPort), m_workDir(std::move(workDir)) {}

void TInstrumentLink::SetComPort(std::uint8_t n) {
  if (!m_port.IsOpen()) m_comPort = n;
}

bool TInstrumentLink::Open() {
  if (m_port.IsOpen()) return true;
  const auto device = PortDevice(m_comPort, PortMapPath());
  if (!device) return false;
  return m_port.Open(*device, m_settings);
}

void TInstrumentLink::Close() {
  if (m_port.IsOpen()) m_port.Close();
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

void TInstrumentLink::ResetPulse(TTickCounter& ticks, bool flushFirst) {
  if (!m_port.IsOpen()) return;
  if (flushFirst) Flush();
  SetDtr(false);
  ticks.TimedWait(kResetPulseTicks, [] { return false; });
  SetDtr(true);
  SetRts(true);
}

std::optional<std::uint8_t> TInstrumentLink::ReadLinkConfig() const {
  return ReadLinkConfigFile(ConfigPath());
}

bool TInstrumentLink::WriteLinkConfig() const {
  return WriteLinkConfigFile(ConfigPath(), m_comPort);
}

std::string TInstrumentLink::ConfigPath() const {
  return m_workDir.empty() ? kLinkConfigFileName : m_workDir + "/" + kLinkConfigFileName;
}

std::string TInstrumentLink::PortMapPath() const {
  return m_workDir.empty() ? kPortMapFileName : m_workDir + "/" + kPortMapFileName;
}

}  // namespace ruva::link
