/*
 * Turns the outcome of an atomic file write into nullopt or a message that starts with the path.
 */
#include "cli/FileOutput.h"

#include "link/AtomicFile.h"

namespace ruva::cli {

std::optional<std::string> WriteWholeFile(const std::string& path, std::string_view bytes) {
  if (const auto written = ruva::link::WriteFileAtomically(path, bytes); !written)
    return path + ": " + written.Error();
  return std::nullopt;
}

}  // namespace ruva::cli
