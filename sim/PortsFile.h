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

// What line com of a port map held before it was published into: the line as
// it stood, or nullopt when there was no map file.
struct TPortsFileLine {
  std::optional<std::string> line;
};
TPortsFileLine ReadPortsFileLine(const std::string& path, int com);

// Puts back what publishing device into line com replaced, but only while the
// line still names device: a map that someone changed since is left alone.
// A map that did not exist before and holds nothing else is removed again.
// Returns nullopt when the map is as it was (or was left alone), otherwise the
// reason it could not be put back.
std::optional<std::string> RestorePortsFile(const std::string& path, int com,
                                            const std::string& device,
                                            const TPortsFileLine& before);

}  // namespace ruva::sim
