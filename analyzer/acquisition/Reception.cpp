/*
 * Sorts reply bytes by ReceiveIndex alone, so a reply may be split between calls at any point.
 */
#include "analyzer/acquisition/Reception.h"

namespace ruva::analyzer {

void ReceiveBytes(TAnalyzerState& s, const std::uint8_t* data, int count) {
  for (int i = 0; i < count; ++i) {
    if (s.ReceiveIndex == -1)
      s.StatusByte = data[i];
    else if (s.ReceiveIndex >= 0 && s.ReceiveIndex < kSampleCount)
      s.Samples[static_cast<std::size_t>(s.ReceiveIndex)] = data[i];
    // Stops at kSampleCount, so surplus bytes never move the index.
    if (s.ReceiveIndex < kSampleCount) ++s.ReceiveIndex;
  }
  s.BufferFull = s.ReceiveIndex >= kSampleCount ? 1 : 0;
}

}  // namespace ruva::analyzer
