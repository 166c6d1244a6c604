#include "sim/PortsFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "link/AtomicFile.h"
#include "link/PortMap.h"

namespace ruva::sim {
namespace {

// The map's text if it is a regular file of a map's size; nullopt otherwise.
std::optional<std::string> ReadMapText(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(ruva::link::kMaxPortMapFile, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// Line com (1..4) of a map's text as it stands, "" past its end.
std::string LineOf(const std::string& text, int com) {
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (n == com) return line;
  return {};
}

}  // namespace

TPortsFileLine ReadPortsFileLine(const std::string& path, int com) {
  const auto text = ReadMapText(path);
  if (!text) return {};
  return {LineOf(*text, com)};
}

std::optional<std::string> RestorePortsFile(const std::string& path, int com,
                                            const std::string& device,
                                            const TPortsFileLine& before) {
  if (com < 1 || com > 4) return "port number out of range";
  const auto text = ReadMapText(path);
  // Gone, replaced by something else, or the line taken over since: not ours.
  if (!text || LineOf(*text, com) != device) return std::nullopt;
  if (!before.line &&
      *text == ruva::link::WithPortDevice({}, static_cast<std::uint8_t>(com - 1), device)) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) return "cannot remove " + path + ": " + ec.message();
    return std::nullopt;
  }
  return WritePortsFile(path, com, before.line.value_or(std::string()));
}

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
  if (const auto written = ruva::link::WriteFileAtomically(path, updated); !written)
    return "cannot replace " + path + ": " + written.Error();
  return std::nullopt;
}

}  // namespace ruva::sim
