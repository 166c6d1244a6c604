#include "link/LinkConfig.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ruva::link {

std::optional<std::uint8_t> ReadLinkConfigFile(const std::string& path) {
  // Only a regular file: opening a FIFO would block until a writer comes.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  const int c = std::fgetc(f);
  std::fclose(f);
  if (c == EOF) return std::nullopt;
  return static_cast<std::uint8_t>(c);
}

namespace {

// The folder takes no new file, but the file itself may be writable.
bool WriteInPlace(const std::string& path, std::uint8_t portNumber) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) return false;
  const bool written = std::fputc(portNumber, f) != EOF;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) return false;
  std::filesystem::resize_file(path, 1, ec);
  return !ec;
}

}  // namespace

bool WriteLinkConfigFile(const std::string& path, std::uint8_t portNumber) {
  // Whatever else stands at the path (a FIFO, a device, a folder) stays.
  std::error_code statusEc;
  const auto status = std::filesystem::status(path, statusEc);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return false;
  const std::string tmp = path + ".new";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return WriteInPlace(path, portNumber);
  const bool written = std::fputc(portNumber, f) != EOF;
  const bool closed = std::fclose(f) == 0;
  std::error_code ec;
  // std::filesystem::rename replaces an existing file on every platform;
  // std::rename does not on Windows.
  if (written && closed) std::filesystem::rename(tmp, path, ec);
  if (!written || !closed || ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace ruva::link
