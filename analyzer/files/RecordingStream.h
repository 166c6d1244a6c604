#pragma once
// Recordings of other tools (sigrok sessions, VCD, Saleae Logic CSV) read as
// a stream of samples, a chunk at a time, so that no recording is ever held
// whole. One reader per format; Import and the decoders of whole recordings
// both read through them.
//
// A sample is unitSize bytes, little-endian: bit n of the whole is logic
// channel n, in the file's order. A VCD gives one sample per time step of
// its timescale, from its first time stamp (from 0 when values come before
// any); a value set at its last time stamp gives one sample more. A CSV
// gives one per period of the rate it is read at, from its first row: by
// default the rate its times step at (the longest period of which every
// row's time, from the first, is a whole multiple; at least 1 ns), or
// options.rateHz; a row's values hold from the first sample at or after its
// time.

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
  // The logic channels, by logic index. A session may leave bits of its unit
  // unnamed (channels not recorded): their names are empty.
  std::vector<std::string> channelNames;
  unsigned unitSize = 1;  // bytes per sample
  std::optional<std::uint64_t>
      sampleRate;  // Hz, as read or as overridden, rounded; none below 1 Hz
  std::optional<std::uint64_t> sampleCount;  // when the file says so beforehand (not trusted)
  // The exact rate in thousandths of a Hz (a session may say "62.5 Hz", a VCD
  // in 100 s steps is 10 mHz); none when the file gives no rate.
  std::optional<std::uint64_t> rateMilliHz;
  // The time of one sample in picoseconds, when it is a whole number (a VCD's
  // timescale, a CSV's step, a session at 1 MHz).
  std::optional<std::uint64_t> stepPs;
};

class IRecordingStream {
 public:
  virtual ~IRecordingStream() = default;
  virtual const TRecordingHeader& Header() const = 0;
  // The next chunk, a whole number of samples; empty at the end. The span
  // stays valid until the next call.
  virtual TResult<std::span<const std::uint8_t>> Next() = 0;
  // Skips up to max of the samples to come that equal the last one Next()
  // gave, without making them, and says how many. Streams of runs (VCD, CSV)
  // end a chunk at the first sample of a long run so that a reader that
  // only looks at changes can jump it; others skip none.
  virtual std::uint64_t SkipRepeats(std::uint64_t max) {
    (void)max;
    return 0;
  }
};

struct TRecordingOptions {
  // Overrides the file's rate; for a CSV, the rate it is sampled at.
  std::optional<std::uint64_t> rateHz;
};

// Regular files only, checked before reading; the format is told by content.
TResult<std::unique_ptr<IRecordingStream>> OpenRecording(const std::string& path,
                                                         const TRecordingOptions& options = {});

// The same on bytes in memory, which must outlive the stream.
TResult<std::unique_ptr<IRecordingStream>> OpenRecordingBytes(
    std::span<const std::uint8_t> bytes, const TRecordingOptions& options = {});

}  // namespace ruva::analyzer::files
