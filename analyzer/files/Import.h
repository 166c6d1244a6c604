#pragma once
// Recordings of other tools as captures: sigrok sessions (.sr), VCD and Saleae
// Logic digital CSV exports are read into one timed model, then 2048 samples
// are taken from it at one of the sample clock list's periods.
//
// Times are integer picoseconds from the file's first time stamp (time 0),
// so no rounding builds up over a long file. Each channel is its level at
// time 0 and the times at which it changes. A sample k of an import is the
// level at start + (k + 1/2) x period: the middle of its period, so edges
// that jitter by up to half a period around the sample boundaries still give
// the samples they were written from.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "analyzer/files/CaptureRecord.h"
#include "link/WireContract.h"

namespace ruva::analyzer::files {

enum class ERecordingFormat : std::uint8_t { SigrokSession, Vcd, SaleaeCsv };

struct TRecordedChannel {
  std::string name;
  bool initial = false;               // level at time 0
  std::vector<std::int64_t> changes;  // ascending, each > 0 and <= lengthPs
};

struct TRecording {
  ERecordingFormat format = ERecordingFormat::Vcd;
  std::vector<TRecordedChannel> channels;  // in the file's order
  std::int64_t lengthPs = 0;               // time of the last sample or time stamp
  // The file's own time step: the sample period of a session, the timescale
  // of a VCD; 0 for CSV, which has none.
  std::int64_t stepPs = 0;
};

// The most the readers take in: larger files, or sessions that unpack to
// more logic data than this, are refused rather than read half.
inline constexpr std::uint64_t kMaxRecordingBytes = 1ull << 30;

// Reads a recording in any of the three formats, told apart by their content.
// On failure a message for the user: "not a sigrok session, VCD or Saleae CSV
// file", "the session holds no logic data", "the VCD holds no 1-bit signal"...
std::variant<TRecording, std::string> ReadRecording(std::span<const std::uint8_t> bytes);

std::variant<TRecording, std::string> ReadSigrokSession(std::span<const std::uint8_t> bytes);
std::variant<TRecording, std::string> ReadVcd(std::string_view text);
std::variant<TRecording, std::string> ReadSaleaeCsv(std::string_view text);

// Which recording channel feeds CH0..CH7 (-1: none, the channel stays low).
using TChannelMap = std::array<int, 8>;

// The shortest time between two changes of one channel (of the mapped ones
// only, when a map is given); nullopt when none changes twice.
std::optional<std::int64_t> ShortestPulsePs(const TRecording& recording, const TChannelMap* map = nullptr);

// The period of a clock list position (1..13), in picoseconds.
std::int64_t ClockPeriodPs(std::uint8_t clockIndex);

// The clock list position that imports by default: the longest period that
// still resolves the shortest pulse (a period no longer than it), so that as
// much of the file as fits is taken. Without pulses, the shortest period
// whose 2048 samples cover the file. When even 2 us is too long, 2 us with
// resolves = false.
struct TPeriodChoice {
  std::uint8_t clockIndex = 1;
  bool resolves = true;
};
TPeriodChoice DefaultImportClock(const TRecording& recording, const TChannelMap* map = nullptr);

// Whether a period resolves the shortest pulse.
bool PeriodResolves(const TRecording& recording, std::uint8_t clockIndex, const TChannelMap* map = nullptr);

// The first eight channels in order when names is empty; otherwise the named
// ones (case does not matter) in the order given, "-" or an empty name
// leaving that CH unused. Errors: more than eight, a name the file does not have.
std::variant<TChannelMap, std::string> MapImportChannels(const TRecording& recording,
                                                        std::span<const std::string> names);

struct TImportSpan {
  std::int64_t startPs = 0;
  std::uint8_t clockIndex = 1;
  TChannelMap channels{-1, -1, -1, -1, -1, -1, -1, -1};
};

// The 2048 samples; bit n is CH n.
std::array<std::uint8_t, ruva::link::kSampleCount> ImportSamples(const TRecording& recording,
                                                                 const TImportSpan& span);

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

// What the import dialog shows of a recording and a span: the file's length
// and channels; the period, start and end of the samples and how much of the
// file they cover; and, when the period is longer than the shortest pulse of
// the channels taken, a warning (empty otherwise).
struct TImportSummary {
  std::string file;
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
TCaptureRecord ImportedCaptureRecord(const TRecording& recording, const TImportSpan& span,
                                     std::string_view remark);

}  // namespace ruva::analyzer::files
