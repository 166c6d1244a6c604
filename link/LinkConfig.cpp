/*
 * Keeps one port number in a one-byte binary file: the reader turns each failure to get a byte
 * into nullopt, and the writer hands its single byte to the atomic file writer.
 */
#include "link/LinkConfig.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "link/AtomicFile.h"

namespace ruva::link {

std::optional<std::uint8_t> ReadLinkConfigFile(const std::string& path) {
  // Only a regular file: opening a FIFO would block until a writer comes.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  // The int result keeps a stored 0xFF (255) apart from EOF, which is negative; narrowing waits
  // until after that test.
  const int c = std::fgetc(f);
  std::fclose(f);
  if (c == EOF) return std::nullopt;
  return static_cast<std::uint8_t>(c);
}

bool WriteLinkConfigFile(const std::string& path, std::uint8_t portNumber) {
  const char byte = static_cast<char>(portNumber);
  TAtomicWriteOptions options;
  options.rewriteInPlaceIfNoSideFile = true;
  return WriteFileAtomically(path, std::string_view(&byte, 1), options).Ok();
}

}  // namespace ruva::link
