#pragma once
// What the decoder view shows: for each decoder its channels and its rows of
// annotations. Each annotation covers samples start..end (both included) and
// carries its texts from the longest to the shortest.

#include <cstdint>
#include <string>
#include <vector>

#include "analyzer/view/Canvas.h"

namespace ruva::analyzer::view {

struct TAnnotation {
  int start = 0;
  int end = 0;
  int annotationClass = 0;  // picks the shade of the box colour
  std::vector<std::string> texts;
  bool operator==(const TAnnotation&) const = default;
};

struct TAnnotationRow {
  std::string name;
  std::vector<TAnnotation> boxes;  // by start
  bool operator==(const TAnnotationRow&) const = default;
};

struct TDecoderTrack {
  std::string name;           // "I2C", "uart-1"
  std::vector<int> channels;  // CH numbers it reads
  std::vector<TAnnotationRow> rows;
  bool operator==(const TDecoderTrack&) const = default;
};

using TAnnotationModel = std::vector<TDecoderTrack>;

// The fill of a decoder's boxes of a class: one hue per decoder (its place
// in the model), a shade of it per class, light enough for black text on the
// view's black ground. Hues and shades repeat beyond their lists.
TRgb ClassColour(int decoder, int annotationClass);

// Every annotation once, ordered by start sample, then decoder, then row.
struct TAnnotationRef {
  int track = 0;
  int row = 0;
  int index = 0;
};
std::vector<TAnnotationRef> AllAnnotations(const TAnnotationModel& m);
inline const TAnnotation& Get(const TAnnotationModel& m, TAnnotationRef r) {
  return m[static_cast<std::size_t>(r.track)]
      .rows[static_cast<std::size_t>(r.row)]
      .boxes[static_cast<std::size_t>(r.index)];
}

}  // namespace ruva::analyzer::view
