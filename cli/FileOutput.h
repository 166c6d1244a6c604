#pragma once
// Writing a whole output file so that a failure never leaves a damaged file
// in place of a good one (link/AtomicFile.h).

#include <optional>
#include <string>
#include <string_view>

namespace ruva::cli {

// nullopt when written; otherwise a one-line message naming the path. A path
// that holds anything but a regular file or a link to one (a folder, a FIFO,
// a device) is left alone and refused; through a link, the file at its end is
// replaced and the link stays.
std::optional<std::string> WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace ruva::cli
