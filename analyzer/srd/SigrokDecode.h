#pragma once
// The protocol decoders of libsigrokdecode on a capture's samples. The only
// code that knows the library: it is opened (dlopen) and initialised on the
// first call that needs it, so a program that decodes nothing never loads it
// or its Python interpreter. No GLib or Python type appears here.
//
// The library runs in a decode worker process of its own (ruva-decoder),
// started on the first call that needs it: a decoder that crashes, aborts,
// raises or never returns ends at most the worker, and the call gets a
// message naming the decoder and the cause; the next call starts a fresh
// worker. Every call below takes one process-wide lock, so decodes run one
// at a time. Errors come back as values with the library's or the decoder's
// message; nothing is printed. Catalogue and descriptions are kept in the
// calling process once asked for.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "analyzer/acquisition/Capture.h"
#include "common/Result.h"

namespace ruva::analyzer::srd {

// An option value: the library's int64, double or string.
using TOptionValue = std::variant<std::int64_t, double, std::string>;

struct TChannelInfo {
  std::string id, name, desc;
};

struct TOptionInfo {
  std::string id, desc;
  TOptionValue def;
  std::vector<TOptionValue> values;  // the allowed ones; empty = any of the type
};

struct TAnnotationClassInfo {
  std::string id, desc;
};

struct TAnnotationRowInfo {
  std::string id, desc;
  std::vector<int> classes;  // indices into TDecoderInfo::annotations
};

struct TDecoderInfo {
  std::string id, name, longname, desc;
  std::vector<std::string> inputs, outputs;  // "logic" for the decoders of samples
  std::vector<TChannelInfo> channels, optionalChannels;
  std::vector<TOptionInfo> options;
  std::vector<TAnnotationClassInfo> annotations;
  std::vector<TAnnotationRowInfo> rows;
  std::vector<TAnnotationClassInfo> binaries;  // the binary output classes, by index

  const TOptionInfo* Option(std::string_view id) const;
  // The channel's place: required ones first, then the optional ones; -1 unknown.
  int ChannelIndex(std::string_view id) const;
  // The first row holding the class, -1 when none does.
  int RowOfClass(int annotationClass) const;
};

// Every decoder in the library's search path (SIGROKDECODE_DIR first), by id.
// Loads them all the first time, then answers from memory.
TResult<std::vector<TDecoderInfo>> Catalogue();
// One decoder, loading only that one.
TResult<TDecoderInfo> Describe(std::string_view id);

// The text as a value of the type of `like`: a whole decimal integer or a
// number, each within its type's range, or any text for a string. None when
// the text is not one. Every reader of option values (the command line, the
// window's choice file) parses through this.
std::optional<TOptionValue> ValueOfType(const TOptionValue& like, std::string_view text);
// The text as a value of the option's type (its default's).
TResult<TOptionValue> ParseOptionValue(const TDecoderInfo& d, const TOptionInfo& option,
                                       std::string_view text);
std::string OptionText(const TOptionValue& v);

// One decoder of a stack: its options and, for the first of a stack, which
// capture channel (0..7) each of its channels reads. Without any channel
// given, decoder channel n reads CH n.
struct TDecoderSetup {
  std::string id;
  std::vector<std::pair<std::string, TOptionValue>> options;
  // Decoder channel id -> logic channel index of the input (0..8*unitSize-1).
  std::vector<std::pair<std::string, int>> channels;
  // Decoder channel id -> the level (0 or 1) the line is taken to have had
  // before the first sample (the library's initial pins; 2 = as the first
  // sample); others: as sampled.
  std::vector<std::pair<std::string, int>> initialPins = {};
};
using TStack = std::vector<TDecoderSetup>;  // the decoder of samples first

struct TDecodeInput {
  std::span<const std::uint8_t> samples;    // bit n = CH n
  std::uint64_t firstSample = 0;            // the capture's number of samples[0]
  std::optional<std::uint64_t> sampleRate;  // Hz; none: the samples have no time
};

struct TAnnotation {
  std::uint64_t start = 0, end = 0;  // capture sample numbers
  std::string instance;              // "uart-1"
  std::string decoder;               // "uart"
  int annotationClass = 0;
  int row = -1;
  std::vector<std::string> texts;  // long to short
};

// The instance ids the library gave each decoder: one list per stack, in
// the stack's order ("uart-1", "uart-2" for two stacks of uart).
using TInstanceIds = std::vector<std::vector<std::string>>;

struct TDecodeResult {
  std::vector<TAnnotation> annotations;      // as far as the decode came
  std::string error;                         // empty when it ran through
  TInstanceIds instances;                    // as far as the setup came
  bool timedOut = false, cancelled = false;  // stopped by its limits
  bool Ok() const { return error.empty(); }
};

// A recording of any length, fed to the decoders chunk by chunk so that it
// is never held whole. Each sample is unitSize bytes, little-endian, bit n
// of the whole = logic channel n.
struct TStreamInput {
  unsigned unitSize = 1;
  std::optional<std::uint64_t> sampleRate;  // Hz; none: the samples have no time
  std::uint64_t firstSample = 0;            // the number given to the first sample
  // The next chunk (a whole number of samples), empty at the end. The span
  // stays valid until the next call. An error text ends the decode with it.
  std::function<TResult<std::span<const std::uint8_t>>()> next;
};

// Binary output of a decoder class (uart rx data, spi mosi ...).
struct TBinaryChunk {
  std::uint64_t start = 0, end = 0;
  std::string instance, decoder;
  int binaryClass = 0;
  std::vector<std::uint8_t> bytes;
};

// Where a streamed decode's results go, as they come, in the library's order.
// They are called on the thread that called DecodeStream; they may Describe
// the decoders of the stacks, and must not start another decode.
struct TDecodeSinks {
  std::function<void(const TAnnotation&)> annotation;
  std::function<void(const TBinaryChunk&)> binary;  // none: binary output not asked for
};

// A decode stopped by either ends its worker at once, whatever the decoder
// does: the result says timedOut or cancelled, and its error names the
// decoders ("decoder uart stopped after 2.0 s"). The cancel flag is looked
// at every 50 ms.
struct TDecodeLimits {
  double timeoutSeconds = 0;  // 0: no limit; otherwise the decode is stopped after it
  const std::atomic<bool>* cancel = nullptr;  // set by another thread: stop as soon as can be
};

struct TStreamResult {
  std::string error;  // empty when it ran through; names the decoder and the cause
  bool timedOut = false, cancelled = false;
  TInstanceIds instances;  // as far as the setup came
  bool Ok() const { return error.empty(); }
};

// Checks the stacks as Decode does, then decodes the stream. Results go to
// the sinks as they come; nothing of the recording is kept.
TStreamResult DecodeStream(std::span<const TStack> stacks, const TStreamInput& input,
                           const TDecodeSinks& sinks, const TDecodeLimits& limits = {});

// Checks the stacks against the catalogue first (decoders, options and their
// types and values, channels, stacking), then runs them in one session,
// within the limits.
TDecodeResult Decode(std::span<const TStack> stacks, const TDecodeInput& input,
                     const TDecodeLimits& limits = {});

// The capture's samples in the range (clamped into the buffer) and the rate
// of its clock (none under an external clock or in STATE mode). The input
// points into the capture, which must outlive it.
TDecodeInput CaptureInput(const TCapture& c, TSampleRange range);
std::optional<std::uint64_t> SampleRateOf(const TCapture& c);

// Whether this process has started the decode worker or initialised the
// library itself (for the tests of laziness).
bool LibraryStarted();

}  // namespace ruva::analyzer::srd
