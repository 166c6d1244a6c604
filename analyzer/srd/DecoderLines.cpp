/*
 * Turns the annotations of a decode into text lines sorted by start sample, keeping those whose
 * class belongs to a shown row. Decoding, filtering and taking the bare texts build on each other,
 * so a caller can enter with annotations at hand or with a capture and gets the same wording. Row
 * ids become annotation classes through the decoder's description.
 */
#include "analyzer/srd/DecoderLines.h"

#include <algorithm>
#include <utility>

namespace ruva::analyzer::srd {

std::string DecoderLineText(const TAnnotation& a) {
  // An annotation without texts still gives a line, "uart-1: ".
  return a.instance + ": " + (a.texts.empty() ? std::string() : a.texts[0]);
}

std::vector<TDecoderLine> DecoderLines(std::vector<TAnnotation> annotations,
                                       const std::vector<TShownRow>& shown) {
  std::stable_sort(annotations.begin(), annotations.end(),
                   [](const TAnnotation& a, const TAnnotation& b) { return a.start < b.start; });
  // The shown rows as classes per decoder.
  std::vector<std::pair<std::string, std::vector<int>>> classes;
  for (const TShownRow& row : shown) {
    auto info = Describe(row.decoder);
    // A decoder that cannot be described adds nothing to the filter; if that holds for every shown
    // row, all annotations pass.
    if (!info) continue;
    const TDecoderInfo* d = &info.Value();
    for (const TAnnotationRowInfo& ri : d->rows)
      if (ri.id == row.row) {
        auto it = std::find_if(classes.begin(), classes.end(),
                               [&](const auto& p) { return p.first == row.decoder; });
        // One entry per decoder gathers the classes of all its shown rows; a row id the decoder
        // lacks makes no entry.
        if (it == classes.end()) it = classes.insert(classes.end(), {row.decoder, {}});
        it->second.insert(it->second.end(), ri.classes.begin(), ri.classes.end());
      }
  }
  std::vector<TDecoderLine> lines;
  lines.reserve(annotations.size());
  for (const TAnnotation& a : annotations) {
    // No entries means no filter; otherwise an annotation needs its class in its own decoder's
    // entry.
    if (!classes.empty()) {
      auto it = std::find_if(classes.begin(), classes.end(),
                             [&](const auto& p) { return p.first == a.decoder; });
      if (it == classes.end() ||
          std::find(it->second.begin(), it->second.end(), a.annotationClass) == it->second.end())
        continue;
    }
    lines.push_back({a.start, DecoderLineText(a)});
  }
  return lines;
}

std::vector<std::string> LineTexts(const std::vector<TDecoderLine>& lines) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const TDecoderLine& l : lines) texts.push_back(l.text);
  return texts;
}

TResult<std::vector<TDecoderLine>> DecodeLines(const TCapture& c, TSampleRange range,
                                               std::span<const TStack> stacks,
                                               const std::vector<TShownRow>& shown,
                                               const TDecodeLimits& limits) {
  TDecodeResult r = Decode(stacks, CaptureInput(c, range), limits);
  // Annotations gathered before the failure are dropped here, so a caller gets either all lines or
  // the message.
  if (!r.Ok()) return Fail(r.error);
  return DecoderLines(std::move(r.annotations), shown);
}

TResult<std::vector<std::string>> DecodeLineTexts(const TCapture& c, TSampleRange range,
                                                  std::span<const TStack> stacks,
                                                  const std::vector<TShownRow>& shown,
                                                  const TDecodeLimits& limits) {
  auto lines = DecodeLines(c, range, stacks, shown, limits);
  if (!lines) return Fail(lines.Error());
  return LineTexts(lines.Value());
}

}  // namespace ruva::analyzer::srd
