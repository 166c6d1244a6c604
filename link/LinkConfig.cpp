#include "link/LinkConfig.h"

#include <cstdio>

namespace ruva::link {

std::optional<std::uint8_t> ReadLinkConfigFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  const int c = std::fgetc(f);
  std::fclose(f);
  if (c == EOF) return std::nullopt;
  return static_cast<std::uint8_t>(c);
}

bool WriteLinkConfigFile(const std::string& path, std::uint8_t portNumber) {
  const std::string tmp = path + ".new";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fputc(portNumber, f) != EOF;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace ruva::link
