#pragma once
// The decoder library's annotations as decoder-view tracks: one track per
// decoder of the stacks, in their order, over the whole buffer. Each track
// has the rows its decoder declares; classes that no row holds get a row of
// their own, named by the class. A track reads the channels mapped for the
// first decoder of its stack (CH n for channel n when none are mapped).

#include <span>
#include <string>

#include "analyzer/acquisition/Capture.h"
#include "analyzer/srd/SigrokDecode.h"
#include "analyzer/view/Annotations.h"

namespace ruva::analyzer::srd {

struct TSigrokTracks {
  view::TAnnotationModel tracks;  // as far as the decode came
  std::string error;              // empty when it ran through
};

// limits: as for Decode; a decode stopped by them is the tracks' error.
TSigrokTracks SigrokTracks(const TCapture& c, std::span<const TStack> stacks,
                           const TDecodeLimits& limits = {});

}  // namespace ruva::analyzer::srd
