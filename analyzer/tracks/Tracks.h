#pragma once
// The rows of the decoder view, its pictures and `ruva-cli picture`, built in
// one place: the native I2C and LCD analyzers' tracks when asked for, then
// one track per decoder of the protocol decoder stacks, in their order. A new
// kind of row is added here once.

#include <string>
#include <vector>

#include "analyzer/acquisition/Capture.h"
#include "analyzer/srd/SigrokDecode.h"
#include "analyzer/view/Annotations.h"

namespace ruva::analyzer::tracks {

struct TTrackChoice {
  bool i2c = false;  // the native analyzers, which read fixed channels
  bool lcd = false;
  std::vector<srd::TStack> stacks;  // none: the decoder library is not started
  srd::TDecodeLimits limits;        // of the decoders' one decode
};

struct TTracks {
  view::TAnnotationModel model;  // as far as the decode came
  std::string error;             // the decoders' failure, empty when none
};

// Over the whole buffer.
TTracks BuildTracks(const TCapture& c, const TTrackChoice& choice);

}  // namespace ruva::analyzer::tracks
