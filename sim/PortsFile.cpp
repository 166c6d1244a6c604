#include "sim/PortsFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "link/AtomicFile.h"
#include "link/PortMap.h"

namespace ruva::sim {

std::optional<std::string> WritePortsFile(const std::string& path, int com,
                                          const std::string& device) {
  if (com < 1 || com > 4) return "port number out of range";
  // Never open or replace anything but a regular file: a FIFO would block the
  // open for good, and a rename over /dev/null would replace the device.
  std::error_code statusEc;
  const auto status = std::filesystem::status(path, statusEc);
  const bool exists = std::filesystem::exists(status);
  if (exists && !std::filesystem::is_regular_file(status))
    return path + " is not a regular file; not replaced";
  if (exists && std::filesystem::file_size(path, statusEc) > ruva::link::kMaxPortMapFile)
    return path + " is larger than a port map can be; not replaced";
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream buffer;
      buffer << in.rdbuf();
      text = buffer.str();
    }
  }
  const std::string updated =
      ruva::link::WithPortDevice(text, static_cast<std::uint8_t>(com - 1), device);

  // Two simulators may publish into the same map at once: each side file
  // has a name of its own.
  if (const auto why = ruva::link::WriteFileAtomically(path, updated))
    return "cannot replace " + path + ": " + *why;
  return std::nullopt;
}

}  // namespace ruva::sim
