/*
 * Finds the device name of each of four ports from a text map in which line n + 1 belongs to port
 * n, with a platform default where the map gives nothing usable. LookUpPort reads the map file,
 * gets the device from PortDeviceFromMap and then tests the same line again to explain a fallback.
 * WithPortDevice makes the new text for a changed entry but leaves writing it to the caller.
 */
#include "link/PortMap.h"

#include <sstream>
#include <vector>

#include "link/SmallFile.h"

namespace ruva::link {
namespace {

constexpr std::uint8_t kPortCount = 4;

// Blank lines are kept because the position is the port number: "a\n\nb" gives three entries. A
// final newline adds none.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Trimmed(const std::string& s) {
  // The carriage return is included so that a map with Windows line ends gives clean names.
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

bool Printable(const std::string& s) {
  // Taken as unsigned char so that UTF-8 bytes from 0x80 up pass; as signed values they would be
  // negative and fall below 0x20.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

std::string DefaultPortDevice(std::uint8_t portNumber) {
#ifdef _WIN32
  return "COM" + std::to_string(portNumber + 1);
#else
  // Device numbers start at 0 here but at 1 on Windows: port 0 is /dev/ttyS0 or COM1.
  return "/dev/ttyS" + std::to_string(portNumber);
#endif
}

std::optional<std::string> PortDeviceFromMap(std::uint8_t portNumber, const std::string& mapText) {
  if (portNumber >= kPortCount) return std::nullopt;
  const auto lines = SplitLines(mapText);
  if (portNumber < lines.size()) {
    const std::string device = Trimmed(lines[portNumber]);
    // Blank, overlong or binary lines keep the default.
    if (!device.empty() && device.size() <= kMaxPortMapLine && Printable(device)) return device;
  }
  return DefaultPortDevice(portNumber);
}

TPortLookup LookUpPort(std::uint8_t portNumber, const std::string& mapPath) {
  TPortLookup found;
  // Only a regular file of sane size: a FIFO would block, a device never end.
  const auto text = ReadSmallFile(mapPath, kMaxPortMapFile, EMissingFile::Empty);
  // A map that could not be read counts as empty text, so a valid port still gets its default
  // device and the error only goes into the problem text.
  found.device = PortDeviceFromMap(portNumber, text ? text.Value() : std::string());
  if (!found.device) return found;
  const std::string fallback = "; COM-" + std::to_string(portNumber + 1) + " is " + *found.device;
  if (!text) {
    found.problem = text.Error() + fallback;
    return found;
  }
  const auto lines = SplitLines(text.Value());
  if (portNumber < lines.size()) {
    const std::string device = Trimmed(lines[portNumber]);
    // A blank line is an accepted way to ask for the default, so it passes both tests and reports
    // no problem.
    if (device.size() > kMaxPortMapLine || !Printable(device))
      found.problem = mapPath + " line " + std::to_string(portNumber + 1) + " is no device name (" +
                      (Printable(device) ? "over " + std::to_string(kMaxPortMapLine) + " characters"
                                         : std::string("it holds control characters")) +
                      ")" + fallback;
  }
  return found;
}

std::optional<std::string> PortDevice(std::uint8_t portNumber, const std::string& mapPath) {
  return LookUpPort(portNumber, mapPath).device;
}

std::string WithPortDevice(const std::string& mapText, std::uint8_t portNumber,
                           const std::string& device) {
  auto lines = SplitLines(mapText);
  // Padding keeps each entry on its own port's line: setting port 2 to "b" in "a\n" gives
  // "a\n\nb\n\n". Lines beyond the fourth are kept.
  if (lines.size() < kPortCount) lines.resize(kPortCount);
  if (portNumber < lines.size()) lines[portNumber] = device;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace ruva::link
