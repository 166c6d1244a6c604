#pragma once
// Reading a small settings file (RUVA.DEC, RUVA.VIEW, RUVA.PORTS) whole, and
// only such a file: a regular file (a link to one is followed) of a sane
// size. A FIFO, a device (/dev/zero), a folder or a file grown huge gives a
// message naming the file at once, never a read that blocks or fills memory.
// Qt-free.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/Result.h"

namespace ruva::link {

// Enough for any of these files as written; a bigger one is damaged.
inline constexpr std::size_t kMaxSettingsFile = 256 * 1024;

enum class EMissingFile : std::uint8_t { Error, Empty };

// The file's bytes; a missing file is an error, or no bytes with EMissingFile::Empty.
TResult<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes = kMaxSettingsFile,
                                   EMissingFile missing = EMissingFile::Error);

}  // namespace ruva::link
