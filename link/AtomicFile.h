#pragma once
// Replacing a whole file so that a reader sees the old bytes or the new ones,
// never a part, and a failure leaves the old file as it was: the bytes go to a
// side file in the same folder, which is then renamed over the file.
//
// The side file is created exclusively under a short random name and never
// through a symbolic link, so a link planted in the folder cannot turn the
// write onto another file, and a name of up to 255 bytes still has room.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/Result.h"

namespace ruva::link {

struct TAtomicWriteOptions {
  // Where the folder takes no new file (read-only, full), an existing regular
  // file is rewritten in place instead: not atomic, but the bytes still keep.
  bool rewriteInPlaceIfNoSideFile = false;
  // The side file's name in the folder, drawn again while the name is taken.
  // Empty: short random names. Tests pass their own sequence.
  std::function<std::string()> sideName;
};

// Writes bytes as the whole file at path. A symbolic link at path (to a
// regular file) stays: the file at its end is replaced, with its side file in
// that file's folder. Anything at path but a regular file or a link to one (a
// folder, a FIFO, a device, a link to nothing) is left alone and refused; so
// is a file that the caller may not write. A replaced file keeps its
// permissions (and its owner, where the caller may give it).
// Done when written; else the reason, without the path.
TStatus WriteFileAtomically(const std::string& path, std::string_view bytes,
                            const TAtomicWriteOptions& options = {});

}  // namespace ruva::link
