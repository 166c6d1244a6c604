#pragma once
// Recordings of other tools as captures: sigrok sessions (.sr), VCD and Saleae
// Logic digital CSV exports are read as streams (RecordingStream.h); one pass
// over the stream finds what the choice of a span needs (each channel's first
// and last change and shortest pulse), and a second one, up to the span's
// end, takes 2048 samples at one of the sample clock list's periods. Neither
// holds more than a chunk of the file.
//
// Times are integer picoseconds from the file's first sample (time 0); a
// recording longer than 2^63 ps (106 days) is refused rather than wrapped.
// A sample k of an import is the file's sample at start + (k + 1/2) x period:
// the middle of its period, so that edges that jitter by up to half a period
// around the sample boundaries still give the samples they were written from.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/files/CaptureRecord.h"
#include "analyzer/files/RecordingStream.h"
#include "common/Result.h"
#include "link/WireContract.h"

namespace ruva::analyzer::files {

enum class ERecordingFormat : std::uint8_t { SigrokSession, Vcd, SaleaeCsv };

// A channel as the scan found it.
struct TRecordedChannel {
  std::string name;
  bool initial = false;  // level at time 0
  // The first and last time it changes; -1 when it never does.
  std::int64_t firstChangePs = -1;
  std::int64_t lastChangePs = -1;
  // The shortest time between two of its changes; nullopt below two changes.
  std::optional<std::int64_t> shortestPulsePs = std::nullopt;
  unsigned bit = 0;  // its logic index in the stream's samples
};

struct TRecording {
  ERecordingFormat format = ERecordingFormat::Vcd;
  std::vector<TRecordedChannel> channels;  // the named channels, in the file's order
  std::int64_t lengthPs = 0;               // the time its samples span (a CSV: to its last row)
  // The time of one sample: a session's period, a VCD's timescale, the step
  // of a CSV's times (or the period of the rate it is read at).
  std::int64_t stepPs = 0;
  // The file's own time step: stepPs times the largest whole number of
  // samples of which every change is a multiple (a VCD written in 1 us units
  // at 16 ms per sample steps 16 ms). 0 when unknown (the default clock then
  // only looks at pulses).
  std::int64_t gridPs = 0;
  std::uint64_t sampleCount = 0;
  std::uint64_t rateMilliHz = 0;  // as read, or as overridden by options.rateHz

  // Where the samples are read again: a file, or bytes held here.
  std::string path;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  TRecordingOptions options;
};

// Reads a recording in any of the three formats, told apart by their content,
// and scans it. On failure a message for the user: "not a sigrok session, VCD
// or Saleae CSV file", "the session holds no logic data", "the VCD holds no
// 1-bit signal", "... is a folder, not a recording file"...
TResult<TRecording> ReadRecordingFile(const std::string& path,
                                      const TRecordingOptions& options = {});
TResult<TRecording> ReadRecording(std::span<const std::uint8_t> bytes,
                                  const TRecordingOptions& options = {});

// The time of the file's sample of that index, from its first (held at the
// int64 range; the scan refuses files longer than that).
std::int64_t SampleTimePs(const TRecording& recording, std::uint64_t index);

// Which recording channel feeds CH0..CH7 (-1: none, the channel stays low).
using TChannelMap = std::array<int, 8>;

// The shortest time between two changes of one channel (of the mapped ones
// only, when a map is given); nullopt when none changes twice.
std::optional<std::int64_t> ShortestPulsePs(const TRecording& recording,
                                            const TChannelMap* map = nullptr);

// The period of a clock list position (1..13), in picoseconds.
std::int64_t ClockPeriodPs(std::uint8_t clockIndex);

// The clock list position that imports by default:
//  (a) the file's own time step, when it is a period of the list and the
//      whole file fits in 2048 samples at it;
//  (b) otherwise the longest period that gives at least 4 samples in the
//      shortest pulse of the channels taken, so that a decoder can read
//      each bit; without pulses, the shortest period whose 2048 samples
//      cover the file;
//  when none does, the shortest period, resolves = false when even that is
//  longer than the shortest pulse. A period shorter than the file's own step
//  adds nothing and is never chosen.
struct TPeriodChoice {
  std::uint8_t clockIndex = 1;
  bool resolves = true;
};
TPeriodChoice DefaultImportClock(const TRecording& recording, const TChannelMap* map = nullptr);

// Whether a period resolves the shortest pulse (is no longer than it).
bool PeriodResolves(const TRecording& recording, std::uint8_t clockIndex,
                    const TChannelMap* map = nullptr);

// The channels an import takes by default: by name where the file's names
// are those of a native analyzer's inputs (case does not matter): SCL and SDA
// go to CH0 and CH1 (I2C); E, RS, RW (R/W, WR), D4..D7 (DB4..DB7) to CH0,
// CH1, CH2, CH4..CH7 (the character display). Otherwise the first eight in
// the file's order.
TChannelMap DefaultImportChannels(const TRecording& recording);

// The mapping for the user: "CH0=E CH1=RS CH4=D4 CH5=D5 CH6=D6 CH7=D7".
std::string ChannelMapText(const TRecording& recording, const TChannelMap& map);

// The first eight channels in order when names is empty; otherwise the named
// ones (case does not matter) in the order given, "-" or an empty name
// leaving that CH unused. Errors: more than eight, a name the file does not have.
TResult<TChannelMap> MapImportChannels(const TRecording& recording,
                                       std::span<const std::string> names);

struct TImportSpan {
  std::int64_t startPs = 0;
  std::uint8_t clockIndex = 1;
  TChannelMap channels{-1, -1, -1, -1, -1, -1, -1, -1};
};

// The default start: the first change of any channel taken, less one eighth
// of the span (the analyzer's default pre-trigger), never before 0. A change
// counts from where the channels taken become busy (16 changes within one
// span), so that a lone glitch at power-up does not hide the traffic after
// it; the file is read again up to there.
std::int64_t DefaultImportStart(const TRecording& recording, const TImportSpan& span);

// The defaults together: channels, period, start.
TImportSpan DefaultImportSpan(const TRecording& recording);

// The 2048 samples, read from the file again up to the span's end; bit n is
// CH n. Past the file's end its last sample holds.
using TImportedSamples = std::array<std::uint8_t, ruva::link::kSampleCount>;
TResult<TImportedSamples> ImportSamples(const TRecording& recording, const TImportSpan& span);

// The names of the channels taken, by CH ("" for an unused CH): the capture
// keeps them for the decoders and the exports.
using TImportedNames = std::array<std::string, 8>;
TImportedNames ImportedChannelNames(const TRecording& recording, const TChannelMap& map);

// When the file's rate looks wrong: a million samples or more at 100 Hz or
// less, hours of logic that no analyzer records at such a rate (a recorder
// that wrote 1 Hz for 1 MHz). A sentence naming the rate, or empty.
std::string RateWarning(const TRecording& recording);

// How much of the file the 2048 samples cover, 0..1.
double ImportCoverage(const TRecording& recording, const TImportSpan& span);

// A time as the user types it: "1.5 ms", "250us", "0,5 s", "120 ns", "3"
// (seconds). Nullopt for anything else or a negative time.
std::optional<std::int64_t> ParseTimePs(std::string_view text);

// A time for the user, shortest exact form in the largest fitting unit:
// "0 s", "1.5 ms", "250 us", "120 ns".
std::string FormatTimePs(std::int64_t ps);

// The remark of an imported capture: where it came from, within the remark's
// 255 characters (a long file name is cut at its start).
std::string ImportRemark(std::string_view fileName, const TImportSpan& span);

// What the import dialog shows of a recording and a span: the file's length,
// rate and channels, and where its activity is (the first and last change of
// the channels taken); the period, start and end of the samples, how much of
// the file they cover, and the mapping; and, when the period is longer than
// the shortest pulse of the channels taken or the rate looks wrong, a
// warning (empty otherwise).
struct TImportSummary {
  std::string file;
  std::string activity;
  std::string span;
  std::string warning;
};
TImportSummary SummarizeImport(const TRecording& recording, const TImportSpan& span);

// The span moved by whole buffers (2048 samples): not before the file's
// start, and not to a buffer that would begin past its end.
TImportSpan StepImportSpan(const TRecording& recording, TImportSpan span, int buffers);

// The capture an import makes: TIMING on the internal clock of the span,
// trigger word "XXXXXXXX", pre-trigger " 0,0 %", cursors and view over the
// whole buffer, the samples, and the remark.
TResult<TCaptureRecord> ImportedCaptureRecord(const TRecording& recording, const TImportSpan& span,
                                              std::string_view remark);

}  // namespace ruva::analyzer::files
