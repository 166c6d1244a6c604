/*
 * Builds the pulse start command from the state through the link's frame functions.
 */
#include "pulsegen/StartCommand.h"

namespace ruva::pulsegen {

std::uint8_t StartModeByte(const TPulseGenState& s, bool burst) {
  return ruva::link::PulseMode(s.TimerRange, burst);
}

// Sends ModeByte as stored: a result of StartModeByte counts only once the caller has stored it.
ruva::link::TCommandBytes StartCommandBytes(const TPulseGenState& s) {
  return ruva::link::PulseStartFrame({.countTi = static_cast<std::uint32_t>(s.CountTi),
                                      .countTp = static_cast<std::uint32_t>(s.CountTp),
                                      .burstCount = static_cast<std::uint32_t>(s.BurstCount),
                                      .mode = s.ModeByte});
}

}  // namespace ruva::pulsegen
