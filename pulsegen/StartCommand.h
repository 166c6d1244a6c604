#pragma once
// The start command of the pulse output from the state: the frame of
// link/WireContract.h with CountTi, CountTp, BurstCount and ModeByte.

#include "link/WireContract.h"
#include "pulsegen/PulseGenState.h"

namespace ruva::pulsegen {

// The mode byte for the state's timer range, continuous or burst.
std::uint8_t StartModeByte(const TPulseGenState& s, bool burst);

// The seven bytes from the counts and ModeByte as they stand.
ruva::link::TCommandBytes StartCommandBytes(const TPulseGenState& s);

}  // namespace ruva::pulsegen
