#include "sim/PortsFile.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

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

  // A unique name: two simulators may publish into the same map at once.
  const std::string temp = path + ".tmp" + std::to_string(std::random_device{}());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot create " + temp;
    out.write(updated.data(), static_cast<std::streamsize>(updated.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return "cannot write " + temp;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return "cannot replace " + path + ": " + ec.message();
  }
  return std::nullopt;
}

}  // namespace ruva::sim
