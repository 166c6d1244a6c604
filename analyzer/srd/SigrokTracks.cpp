/*
 * Decodes a capture's whole buffer with the given stacks and sorts the annotations into tracks,
 * rows and boxes. The tracks are built first, from each decoder's description, so they exist even
 * when the decode stops early. Annotations find their track by instance name, so the tracks must
 * take the names from the decode's result before the lookup is filled. At the end the boxes of
 * each row are ordered by start.
 */
#include "analyzer/srd/SigrokTracks.h"

#include <algorithm>
#include <map>

namespace ruva::analyzer::srd {

namespace {

struct TTrackIndex {
  std::size_t track = 0;
  std::vector<int> rowOfClass;  // model row of each class in no row, -1 until one is made
  const TDecoderInfo* info = nullptr;
};

// The minimum is taken in 64 bits before narrowing, so a position past the buffer becomes its last
// sample.
int ToSample(std::uint64_t n) {
  return static_cast<int>(std::min<std::uint64_t>(n, kSampleCount - 1));
}

}  // namespace

TSigrokTracks SigrokTracks(const TCapture& c, std::span<const TStack> stacks,
                           const TDecodeLimits& limits) {
  TSigrokTracks out;
  if (stacks.empty()) return out;
  std::vector<TDecoderInfo> infos;
  for (const TStack& stack : stacks) {
    if (stack.empty()) continue;
    std::vector<int> channels;
    for (const TDecoderSetup& setup : stack) {
      auto info = Describe(setup.id);
      if (!info) {
        out.error = info.Error();
        return out;
      }
      infos.push_back(std::move(info).Value());
      const TDecoderInfo& d = infos.back();
      // Comparing addresses picks out the stack's first decoder; the levels above it reuse the
      // channel list gathered here.
      if (&setup == &stack.front()) {
        for (const auto& [id, ch] : setup.channels) channels.push_back(ch);
        if (setup.channels.empty()) {
          // With nothing mapped, 2 required and 1 optional channel give CH0, CH1 and CH2; the list
          // stops at CH7.
          const std::size_t n = d.channels.size() + d.optionalChannels.size();
          for (std::size_t ch = 0; ch < n && ch < 8; ++ch) channels.push_back(static_cast<int>(ch));
        }
        std::sort(channels.begin(), channels.end());
      }
      view::TDecoderTrack track;
      track.name = setup.id;  // until the decode names its instance
      track.channels = channels;
      for (const TAnnotationRowInfo& r : d.rows)
        track.rows.push_back({r.desc.empty() ? r.id : r.desc, {}});
      out.tracks.push_back(std::move(track));
    }
  }
  const TDecodeResult result = Decode(stacks, CaptureInput(c, kWholeBuffer), limits);
  out.error = result.error;
  // The tracks take the names of the instances the decode made, stack by
  // stack and level by level, as the stacks list them.
  std::size_t t = 0;
  for (std::size_t k = 0; k < stacks.size(); ++k)
    for (std::size_t level = 0; level < stacks[k].size(); ++level, ++t)
      if (k < result.instances.size() && level < result.instances[k].size())
        out.tracks[t].name = result.instances[k][level];
  std::map<std::string, TTrackIndex> byInstance;
  for (std::size_t t = 0; t < out.tracks.size(); ++t) {
    TTrackIndex& index = byInstance[out.tracks[t].name];
    index.track = t;
    // infos and tracks grow together, one entry per decoder, so t fits both. The pointer holds
    // because infos no longer grows.
    index.info = &infos[t];
    // Classes in a row come with their row (a.row); these are the others.
    index.rowOfClass.assign(infos[t].annotations.size(), -1);
  }

  for (const TAnnotation& a : result.annotations) {
    auto it = byInstance.find(a.instance);
    if (it == byInstance.end()) continue;  // an instance the stacks did not name
    TTrackIndex& index = it->second;
    view::TDecoderTrack& track = out.tracks[index.track];
    int row = a.row;
    if (row < 0 || row >= static_cast<int>(track.rows.size())) {
      if (a.annotationClass < 0) continue;
      if (a.annotationClass >= static_cast<int>(index.rowOfClass.size()))
        index.rowOfClass.resize(static_cast<std::size_t>(a.annotationClass) + 1, -1);
      // The first annotation of a class without a row appends one and stores its index here; later
      // ones of that class reuse it.
      int& own = index.rowOfClass[static_cast<std::size_t>(a.annotationClass)];
      if (own < 0) {
        const auto& classes = index.info->annotations;
        const std::size_t c = static_cast<std::size_t>(a.annotationClass);
        track.rows.push_back({c < classes.size()
                                  ? (classes[c].desc.empty() ? classes[c].id : classes[c].desc)
                                  : "class " + std::to_string(c),
                              {}});
        own = static_cast<int>(track.rows.size()) - 1;
      }
      row = own;
    }
    // The library's end is the first sample after the annotation.
    const int start = ToSample(a.start);
    // Boxes include their last sample: 100 to 200 becomes 100..199, and an empty annotation at 100
    // becomes 100..100.
    const int end = std::max(start, ToSample(a.end > a.start ? a.end - 1 : a.start));
    track.rows[static_cast<std::size_t>(row)].boxes.push_back(
        {start, end, a.annotationClass, a.texts});
  }
  // The sort is stable, so boxes with the same start keep the order in which they arrived.
  for (view::TDecoderTrack& t : out.tracks)
    for (view::TAnnotationRow& r : t.rows)
      std::stable_sort(
          r.boxes.begin(), r.boxes.end(),
          [](const view::TAnnotation& x, const view::TAnnotation& y) { return x.start < y.start; });
  return out;
}

}  // namespace ruva::analyzer::srd
