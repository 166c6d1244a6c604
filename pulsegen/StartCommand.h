#pragma once
// The start command of the pulse output from the state (frame layout in
// link/WireContract.h): 65536 - CountTi, 65536 - CountTp, 65536 - BurstCount,
// each low byte first, then ModeByte.

#include "link/WireContract.h"
#include "pulsegen/PulseGenState.h"

namespace ruva::pulsegen {

// The mode byte for the state's timer range: 10 fine, 12 coarse, +1 in burst mode.
std::uint8_t StartModeByte(const TPulseGenState& s, bool burst);

// The seven bytes from the counts and ModeByte as they stand.
ruva::link::TCommandBytes StartCommandBytes(const TPulseGenState& s);

}  // namespace ruva::pulsegen
