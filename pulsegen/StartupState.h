#pragma once
// The values the generator's start-up gives its state before the default
// pulse is computed: range 1, 500 us high and low, duty 50 %, 1 kHz, burst
// count 100, every change guard on. Qt-free, so ruva-cli starts from the
// very state the window does.

#include "pulsegen/PulseGenState.h"

namespace ruva::pulsegen {

void SetStartupValues(TPulseGenState& s);

}  // namespace ruva::pulsegen
