#pragma once
// Publishing the simulator's device in a port map (link/PortMap.h).

#include <optional>
#include <string>

namespace ruva::sim {

// Sets line com (1..4) of the port map file at path to device, keeping its
// other lines; a missing file counts as empty. The file is replaced whole
// (link/AtomicFile.h), so readers see the old or the new map, never a partial
// one; a link to the map stays a link. A path that holds something other than
// a regular file or a link to one (a folder, a FIFO, a device) or a file
// above 64 KiB is left as it is and refused. Returns nullopt on success, otherwise the reason.
std::optional<std::string> WritePortsFile(const std::string& path, int com,
                                          const std::string& device);

}  // namespace ruva::sim
