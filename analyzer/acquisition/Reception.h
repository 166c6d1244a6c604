#pragma once
// The capture reply, instrument to analyzer, 2049 bytes, in chunks of any size:
//
//   offset size content
//   0      1    status byte; "D" (0x44) = done
//   1      2048 samples 0..2047, oldest first; bit n = level of CH n
//
// Every byte after the 2049th is dropped until the next arm sets ReceiveIndex
// to -1. Before the first arm ReceiveIndex is 0, so stray bytes are stored as
// samples from index 0 on.

#include <cstdint>

#include "analyzer/acquisition/AnalyzerState.h"

namespace ruva::analyzer {

// Stores one received chunk; one pass, no allocation. Sets BufferFull after
// the chunk. A count of 0 or less changes nothing but BufferFull.
void ReceiveBytes(TAnalyzerState& s, const std::uint8_t* data, int count);

}  // namespace ruva::analyzer
