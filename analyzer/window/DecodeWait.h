#pragma once
// A decode the window runs (the report pane's, AUTO-REPT's condition) goes
// on a thread of its own while the window's events are served: menus, the
// History window and BREAK keep working. The work is given the limit and a
// cancel flag for the decoder library (srd::TDecodeLimits), whose worker
// process ends a decode that runs past the limit or is cancelled; BREAK (or
// quitting) sets the flag. Should the work still not return soon after, the
// wait gives up on it: it runs on by itself and its result is dropped, so the
// work must own everything it reads (take the capture by value).

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/Result.h"

namespace ruva::analyzer {

// How long the window waits for one decode.
inline constexpr double kWindowDecodeLimitSeconds = 5.0;

// cancel: set when the decode is to stop; limitSeconds: the decode's own limit.
using TDecodeWork = std::function<TResult<std::vector<std::string>>(const std::atomic<bool>& cancel,
                                                                    double limitSeconds)>;

// Runs work off the window's thread and waits, serving events. what names the
// decoders ("uart", "i2c > eeprom24xx") for the message when it is stopped.
// stop: polled while waiting (quitting); true ends the wait as BREAK does.
TResult<std::vector<std::string>> DecodeWhileServingEvents(
    const std::string& what, TDecodeWork work, double limitSeconds = kWindowDecodeLimitSeconds,
    const std::function<bool()>& stop = {});

// BREAK: every decode being waited for is stopped. True when there was one.
bool CancelWindowDecodes();
// Whether a decode is being waited for now.
bool WindowDecodeRunning();

}  // namespace ruva::analyzer
