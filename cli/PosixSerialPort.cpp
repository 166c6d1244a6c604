/*
 * Turns a --port argument into a device name, through the port map for COM1..COM4 and unchanged
 * for anything else.
 */
#include "cli/PosixSerialPort.h"

#include "link/PortMap.h"

namespace ruva::cli {

std::string DeviceOfPortArgument(const std::string& port, std::ostream& err) {
  const bool com = port.size() == 4 && (port[0] | 0x20) == 'c' && (port[1] | 0x20) == 'o' &&
                   (port[2] | 0x20) == 'm';  // any case
  if (!com || port[3] < '1' || port[3] > '4') return port;
  // Zero-based index of the line: COM1 gives 0, COM4 gives 3.
  const auto n = static_cast<std::uint8_t>(port[3] - '1');
  const auto found = ruva::link::LookUpPort(n, ruva::link::kPortMapFileName);
  if (!found.problem.empty()) err << "ruva-cli: " << found.problem << "\n";
  return found.device.value_or(ruva::link::DefaultPortDevice(n));
}

}  // namespace ruva::cli
