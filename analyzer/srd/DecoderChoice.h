#pragma once
// The window's chosen decoder stacks and report rows, kept in a small text
// file beside RUVA.CFG, and the report of a decode as the pane shows it.
// Reading the file needs no decoder library: option values carry their type.
//
// The file, one item a line:
//   stack [off]           begins a stack; "off": kept but not decoded
//   decoder ID [off]      a decoder of the stack, the first reads the samples;
//                         "off": it and the decoders above it are not run
//   channel ID N          of the decoder above, N = 0..7
//   option ID i|d|s VALUE of the decoder above: integer, number or text
//   show ID ROW           a row of decoder ID in the report (none: all rows)
// Decoders before the first "stack" line form one stack, so a file of the
// times before several stacks reads as it was written.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analyzer/srd/SigrokDecode.h"

namespace ruva::analyzer::srd {

inline constexpr const char* kChoiceFileName = "RUVA.DEC";

struct TShownRow {
  std::string decoder, row;
  bool operator==(const TShownRow&) const = default;
};

struct TChosenDecoder {
  TDecoderSetup setup;
  bool on = true;
};

struct TChosenStack {
  std::vector<TChosenDecoder> decoders;  // the decoder of samples first
  bool on = true;
};

// Any number of stacks of any depth; none at all is a choice too.
struct TDecoderChoice {
  std::vector<TChosenStack> stacks;
  std::vector<TShownRow> shown;

  // What is decoded: the stacks switched on, each up to its first decoder
  // switched off (the ones above it have no input); stacks left empty dropped.
  std::vector<TStack> Active() const;
};

// Every decoder switched on.
TDecoderChoice ChoiceOf(std::vector<TStack> stacks);

std::string ChoiceText(const TDecoderChoice& c);
TResult<TDecoderChoice> ParseChoice(const std::string& text);

// What would stop a choice from decoding, or make its result doubtful, in the
// user's words and found before the library runs: a required channel not
// mapped, a rate or a size of 0, a decoder that needs the time of a sample
// on a capture without one (errors); a bit rate the capture's sample rate
// cannot resolve (a warning). Only what Active() decodes is checked; a
// decoder missing from the catalogue is left to the decode.
struct TChoiceProblem {
  int stack = 0, level = 0;  // indices into TDecoderChoice::stacks / decoders
  // What to mark: "channel ID", "option ID" or "" for the decoder as a whole.
  std::string field;
  std::string message;
  bool warning = false;  // decodes, the result is doubtful
};
std::vector<TChoiceProblem> CheckChoice(const TDecoderChoice& c,
                                        std::span<const TDecoderInfo> catalogue,
                                        std::optional<std::uint64_t> sampleRate);

// The decoder named as messages name it: "uart", or "uart in stack 2" when
// there is more than one stack.
std::string DecoderPlace(const TDecoderChoice& c, int stack, int level);

// The library's message for a failed decode, put plainly where it is known
// ("Cannot decode without samplerate"), else as it came.
std::string PlainDecodeError(const std::string& error);

// The capture channels named by the decoders mapped to them: the decoder
// channel's id ("rx" for uart's rx on CH2), from the first decoder of each
// stack decoded; the first stack that maps a channel names it, and a name
// already taken by another channel is not given again (as ruva-cli's
// --names rule has it: names are keys); "" for the rest.
std::array<std::string, 8> ChannelNamesOfChoice(const TDecoderChoice& c);

// Written through the atomic writer (link/AtomicFile.h).
TStatus WriteChoiceFile(const std::string& path, const TDecoderChoice& c);
// The file's bytes; "" for a missing file, and for one that is no regular
// file of sane size (link/SmallFile.h), which ReadChoiceFile names.
std::string ReadChoiceText(const std::string& path);
// A missing file is an empty choice; a FIFO, a device or a huge file a message.
TResult<TDecoderChoice> ReadChoiceFile(const std::string& path);

// The decode of the capture's samples in the range: a header, then for each
// line of DecoderLines (srd/DecoderLines.h: the shown rows, in time order)
// its sample, its time (when the clock gives one; as the decoder view shows
// it, from the capture's sample time) and its text, tab-separated:
// "  31\t310 us\tuart-1: 41". The error when the decode fails.
TResult<std::vector<std::string>> DecoderReportLines(const TCapture& capture, TSampleRange range,
                                                     const TDecoderChoice& c,
                                                     const TDecodeLimits& limits = {});

}  // namespace ruva::analyzer::srd
