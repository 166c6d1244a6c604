/*
 * Collects the chosen tracks into one model; their order matters, since a track's place in it
 * picks its hue.
 */
#include "analyzer/tracks/Tracks.h"

#include "analyzer/srd/SigrokTracks.h"
#include "analyzer/view/NativeTracks.h"

namespace ruva::analyzer::tracks {

TTracks BuildTracks(const TCapture& c, const TTrackChoice& choice) {
  TTracks out;
  if (choice.i2c) out.model.push_back(view::I2cTrack(c));
  if (choice.lcd) out.model.push_back(view::LcdTrack(c));
  if (!choice.stacks.empty()) {
    srd::TSigrokTracks decoded = srd::SigrokTracks(c, choice.stacks, choice.limits);
    for (view::TDecoderTrack& t : decoded.tracks) out.model.push_back(std::move(t));
    // A failed decode still keeps the tracks it returned, beside the error.
    out.error = std::move(decoded.error);
  }
  return out;
}

}  // namespace ruva::analyzer::tracks
