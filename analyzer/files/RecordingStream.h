#pragma once
// Recordings of other tools (sigrok sessions, VCD, Saleae Logic CSV) read as
// a stream of samples, a chunk at a time, so that no recording is ever held
// whole. One reader per format; Import and the decoders of whole recordings
// both read through them.
//
// A sample is unitSize bytes, little-endian: bit n of the whole is logic
// channel n, in the file's order. A VCD gives one sample per time step of
// its timescale; a CSV one per period of the rate it is read at.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/Result.h"

namespace ruva::analyzer::files {

enum class ERecordingFormat : std::uint8_t;  // Import.h

struct TRecordingHeader {
  ERecordingFormat format{};
  std::vector<std::string> channelNames;    // the logic channels, by logic index
  unsigned unitSize = 1;                    // bytes per sample
  std::optional<std::uint64_t> sampleRate;  // Hz, as read or as overridden
  std::optional<std::uint64_t> sampleCount; // when the file says so beforehand
};

class IRecordingStream {
 public:
  virtual ~IRecordingStream() = default;
  virtual const TRecordingHeader& Header() const = 0;
  // The next chunk, a whole number of samples; empty at the end. The span
  // stays valid until the next call.
  virtual TResult<std::span<const std::uint8_t>> Next() = 0;
};

struct TRecordingOptions {
  // Overrides the file's rate; for a CSV, the rate it is sampled at.
  std::optional<std::uint64_t> rateHz;
};

// Regular files only, checked before reading; the format is told by content.
TResult<std::unique_ptr<IRecordingStream>> OpenRecording(const std::string& path,
                                                         const TRecordingOptions& options = {});

}  // namespace ruva::analyzer::files
