#pragma once
// The window's chosen decoder stack and report rows, kept in a small text
// file beside RUVA.CFG, and the report of a decode as the pane shows it.
// Reading the file needs no decoder library: option values carry their type.
//
// The file, one item a line:
//   decoder ID            a decoder of the stack, the first reads the samples
//   channel ID N          of the decoder above, N = 0..7
//   option ID i|d|s VALUE of the decoder above: integer, number or text
//   show ID ROW           a row of decoder ID in the report (none: all rows)

#include <string>
#include <vector>

#include "analyzer/srd/SigrokDecode.h"

namespace ruva::analyzer::srd {

inline constexpr const char* kChoiceFileName = "RUVA.DEC";

struct TShownRow {
  std::string decoder, row;
  bool operator==(const TShownRow&) const = default;
};

struct TDecoderChoice {
  TStack stack;
  std::vector<TShownRow> shown;
};

std::string ChoiceText(const TDecoderChoice& c);
TOrError<TDecoderChoice> ParseChoice(const std::string& text);

// Written through the atomic writer (link/AtomicFile.h).
std::string WriteChoiceFile(const std::string& path, const TDecoderChoice& c);  // "" = done
// The file's bytes; "" for a missing file, and for one that is no regular
// file of sane size (link/SmallFile.h), which ReadChoiceFile names.
std::string ReadChoiceText(const std::string& path);
// A missing file is an empty choice; a FIFO, a device or a huge file a message.
TOrError<TDecoderChoice> ReadChoiceFile(const std::string& path);

// The decode of the samples between the cursors: a header, then for each
// line of DecoderLines (srd/DecoderLines.h: the shown rows, in time order)
// its sample, its time (when the clock gives one; as the decoder view shows
// it, from the capture's sample time) and its text, tab-separated:
// "  31\t310 us\tuart-1: 41". The error when the decode fails.
TOrError<std::vector<std::string>> DecoderReportLines(const TAnalyzerState& s,
                                                      const TDecoderChoice& c, const TDecodeLimits& limits = {});

}  // namespace ruva::analyzer::srd
