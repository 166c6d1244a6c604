#pragma once
// Writing a whole output file so that a failure never leaves a damaged file
// in place of a good one: a temporary file beside it, checked, then renamed.

#include <optional>
#include <string>
#include <string_view>

namespace ruva::cli {

// nullopt when written; otherwise a one-line message naming the path. A path
// that holds anything but a regular file (a folder, a FIFO, a device, a link
// to one) is left alone and refused.
std::optional<std::string> WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace ruva::cli
