#pragma once
// minizip's file functions over a growing buffer in memory, for writing a zip
// without a file: the session export makes its bytes this way, and the
// readers' fuzz target its large sessions. Reading is not offered (Read
// gives nothing). Qt-free.

#include <minizip/ioapi.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ruva::analyzer::files {

struct TZipBuffer {
  std::vector<std::uint8_t> bytes;
  std::uint64_t position = 0;
};

namespace zip_buffer_detail {
inline voidpf Open(voidpf opaque, const void*, int) { return opaque; }
inline uLong Read(voidpf, voidpf, void*, uLong) { return 0; }
inline uLong Write(voidpf, voidpf stream, const void* buf, uLong size) {
  auto* b = static_cast<TZipBuffer*>(stream);
  if (b->bytes.size() < b->position + size) b->bytes.resize(b->position + size);
  std::memcpy(b->bytes.data() + b->position, buf, size);
  b->position += size;
  return size;
}
inline ZPOS64_T Tell(voidpf, voidpf stream) { return static_cast<TZipBuffer*>(stream)->position; }
inline long Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* b = static_cast<TZipBuffer*>(stream);
  const std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                             : origin == ZLIB_FILEFUNC_SEEK_CUR ? b->position
                                                                : b->bytes.size();
  b->position = base + offset;
  return 0;
}
inline int Close(voidpf, voidpf) { return 0; }
inline int Error(voidpf, voidpf) { return 0; }
}  // namespace zip_buffer_detail

// The functions for zipOpen2_64 writing into `buffer`, which must outlive the zip.
inline zlib_filefunc64_def ZipBufferFunctions(TZipBuffer& buffer) {
  using namespace zip_buffer_detail;
  return {Open, Read, Write, Tell, Seek, Close, Error, &buffer};
}

}  // namespace ruva::analyzer::files
