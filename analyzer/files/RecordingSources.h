#pragma once
// Inside the recording readers: where their bytes come from (a regular file
// read with pread, or bytes in memory) and one opener per format.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "analyzer/files/RecordingStream.h"

namespace ruva::analyzer::files::detail {

class TByteSource {
 public:
  virtual ~TByteSource() = default;
  // Up to size bytes at offset: how many were read, 0 at the end, -1 on an error.
  virtual std::int64_t ReadAt(std::uint64_t offset, void* out, std::size_t size) = 0;
  virtual std::uint64_t Size() const = 0;
  // The file's name for messages ("the file" for bytes in memory).
  virtual const std::string& Name() const = 0;
};

// Reads a source front to back through a buffer.
class TSequentialReader {
 public:
  explicit TSequentialReader(TByteSource& source, std::size_t buffer = 1 << 16);
  void Rewind();
  // The bytes not yet taken, at least `want` of them unless the file ends
  // first (want <= the buffer's size); an empty span at the end.
  TResult<std::span<const char>> Peek(std::size_t want);
  void Take(std::size_t n) { m_begin += n; }

 private:
  TByteSource& m_source;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_capacity, m_begin = 0, m_end = 0;
  std::uint64_t m_offset = 0;
};

using TStreamResult = TResult<std::unique_ptr<IRecordingStream>>;

TStreamResult OpenSigrokSession(std::unique_ptr<TByteSource> source,
                                const TRecordingOptions& options);
TStreamResult OpenVcd(std::unique_ptr<TByteSource> source, const TRecordingOptions& options);
// ruvaForm: our own CSV export ("sample,time,CH0..." with times in microseconds).
TStreamResult OpenCsv(std::unique_ptr<TByteSource> source, const TRecordingOptions& options,
                      bool ruvaForm);

// The rate fields of a header from an exact rate in mHz.
void SetRate(TRecordingHeader& header, std::uint64_t milliHz);

}  // namespace ruva::analyzer::files::detail
