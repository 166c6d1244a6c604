#pragma once
// The one rule for the text of a decode that a stop condition reads (AUTO-REPT
// in the window, ruva-cli capture --until) and that the report pane shows
// after each line's sample and time. Qt-free.
//
// A line per annotation: "INSTANCE: TEXT", the instance as the library names
// it ("uart-1", "i2c-2") and the annotation's longest text ("uart-1: 41",
// "i2c-1: Address read: 50"). The lines come in the order of their first
// sample; annotations that start together keep the library's order (a
// decoder puts a field's summary after its parts). A regular expression sees
// one line at a time, without a line break.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analyzer/acquisition/Capture.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/srd/SigrokDecode.h"
#include "common/Result.h"

namespace ruva::analyzer::srd {

struct TDecoderLine {
  std::uint64_t start = 0;  // capture sample number of the annotation's start
  std::string text;         // "uart-1: 41"
  bool operator==(const TDecoderLine&) const = default;
};

// The line of one annotation.
std::string DecoderLineText(const TAnnotation& a);

// The annotations as lines, in the order above; only the shown rows' classes
// when shown names any of a decoder's rows (a decoder without any shows all).
std::vector<TDecoderLine> DecoderLines(std::vector<TAnnotation> annotations,
                                       const std::vector<TShownRow>& shown = {});

// The texts of the lines alone, as a condition reads them.
std::vector<std::string> LineTexts(const std::vector<TDecoderLine>& lines);

// Decodes the capture's samples in the range with the stacks and gives the
// lines; a decode that fails, runs past the limit or is cancelled gives the
// decoder's message ("uart: ZeroDivisionError ..."), never part of the lines.
TResult<std::vector<TDecoderLine>> DecodeLines(const TCapture& c, TSampleRange range,
                                               std::span<const TStack> stacks,
                                               const std::vector<TShownRow>& shown = {},
                                               const TDecodeLimits& limits = {});
// The same as their texts alone, as a stop condition reads them.
TResult<std::vector<std::string>> DecodeLineTexts(const TCapture& c, TSampleRange range,
                                                  std::span<const TStack> stacks,
                                                  const std::vector<TShownRow>& shown = {},
                                                  const TDecodeLimits& limits = {});

}  // namespace ruva::analyzer::srd
