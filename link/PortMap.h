#pragma once
// Which device each menu choice COM-1..COM-4 opens.
//
// On Linux COM-n is /dev/ttyS(n-1) unless the text file "RUVA.PORTS" names
// another device on line n (an empty line keeps the default). The file is read
// at every open, so a simulator started later is found. On Windows COM-n is
// COMn.

#include <cstdint>
#include <optional>
#include <string>

namespace ruva::link {

inline constexpr const char* kPortMapFileName = "RUVA.PORTS";
inline constexpr std::size_t kMaxPortMapLine = 1024;       // longer lines are ignored
inline constexpr std::size_t kMaxPortMapFile = 64 * 1024;  // read no further than this

// Device for port number 0..3 from the text of a port map (may be empty).
// A port number above 3 names no device.
std::optional<std::string> PortDeviceFromMap(std::uint8_t portNumber, const std::string& mapText);

// The same, reading the map from its file (missing, not a regular file or
// over 64 KiB: defaults; link/SmallFile.h).
std::optional<std::string> PortDevice(std::uint8_t portNumber, const std::string& mapPath);

// The device and, when the map was there but could not be used for this
// port, why, in plain words naming the file: it is no small regular file, or
// the port's line is binary or overlong. The device is then the default one,
// and the problem says so. A missing map or a blank line is no problem.
struct TPortLookup {
  std::optional<std::string> device;
  std::string problem;
};
TPortLookup LookUpPort(std::uint8_t portNumber, const std::string& mapPath);

// The default device of port number 0..3.
std::string DefaultPortDevice(std::uint8_t portNumber);

// Sets line portNumber+1 of the map text to device, keeping the other lines.
std::string WithPortDevice(const std::string& mapText, std::uint8_t portNumber,
                           const std::string& device);

}  // namespace ruva::link
