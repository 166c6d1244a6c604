#pragma once
// "RUVA.CFG": the one persisted setting, the port number.
//
//   offset size content
//   0      1    port number: 0 = COM-1, 1 = COM-2, 2 = COM-3, 3 = COM-4
//
// No header, version or check value. A longer file is read from its first
// byte; a byte above 3 is passed on as it is (the callers decide).

#include <cstdint>
#include <optional>
#include <string>

namespace ruva::link {

inline constexpr const char* kLinkConfigFileName = "RUVA.CFG";

// The first byte of the file, or nothing if it is missing, empty, unreadable
// or not a regular file (a FIFO, a device or a folder is never opened).
std::optional<std::uint8_t> ReadLinkConfigFile(const std::string& path);

// Replaces the file with the one byte (link/AtomicFile.h), so a failed write
// leaves the old file as it was; a link to the file stays a link. Where the
// folder takes no new file, an existing regular file is rewritten in place.
// Anything at the path that is not a regular file or a link to one is left
// alone (false). True on success.
bool WriteLinkConfigFile(const std::string& path, std::uint8_t portNumber);

}  // namespace ruva::link
