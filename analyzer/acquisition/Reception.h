#pragma once
// Storage of the capture reply (link/WireContract.h: the status byte, then
// kSampleCount samples), in chunks of any size, into the state.
//
// Every byte after the last sample is dropped until the next arm sets
// ReceiveIndex to -1. Before the first arm ReceiveIndex is 0, so stray bytes
// are stored as samples from index 0 on.

#include <cstdint>

#include "analyzer/acquisition/AnalyzerState.h"

namespace ruva::analyzer {

// Stores one received chunk; one pass, no allocation. Sets BufferFull after
// the chunk. A count of 0 or less changes nothing but BufferFull.
void ReceiveBytes(TAnalyzerState& s, const std::uint8_t* data, int count);

}  // namespace ruva::analyzer
