#pragma once
// The program's side of the decode worker (ruva-decoder): starts it on the
// first call that needs the library, speaks WorkerProtocol.h to it, and
// ends it when a decode runs past its limit or is cancelled. A worker that
// crashes, aborts or hangs takes only itself down; the call gets a message
// naming the decoder and the cause, and the next call starts a fresh one.
// After kDecodesPerWorker decodes the worker is replaced, which bounds the
// memory the library keeps from every session.
//
// The callers (SigrokDecode.cpp) hold one lock around every call.

#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/srd/SigrokDecode.h"

namespace ruva::analyzer::srd::worker {

inline constexpr unsigned kDecodesPerWorker = 1000;

TResult<std::vector<TDecoderInfo>> Catalogue();
TResult<TDecoderInfo> Describe(std::string_view id);
TStreamResult DecodeStream(std::span<const TStack> stacks, const TStreamInput& input,
                           const TDecodeSinks& sinks, const TDecodeLimits& limits);

// Whether a worker was ever started, and the running one's process id.
bool Started();
std::optional<pid_t> RunningPid();
// Ends the running worker; the next call starts a fresh one.
void Retire();

// Where the worker program is: beside the running program, then in
// ../libexec/ruva, then (for a program of the build tree) the build's own.
std::string ProgramPath();

}  // namespace ruva::analyzer::srd::worker
