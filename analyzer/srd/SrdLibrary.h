#pragma once
// The decoder library itself, in this process: opened (dlopen) and
// initialised on the first call. Only the decode worker (ruva-decoder) and
// tests of the library call these; programs reach the library through
// SigrokDecode.h, which runs it in the worker so that no decoder can take
// the program down. The calls take one process-wide lock.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/srd/SigrokDecode.h"

namespace ruva::analyzer::srd::library {

TResult<std::vector<TDecoderInfo>> Catalogue();
TResult<TDecoderInfo> Describe(std::string_view id);

// As srd::DecodeStream. The sinks are called from the library's decoder
// threads, one at a time; they must not call into the library. The limits
// are looked at between chunks only: a decoder that never returns is
// stopped only by ending the process (what the worker's caller does).
TStreamResult DecodeStream(std::span<const TStack> stacks, const TStreamInput& input,
                           const TDecodeSinks& sinks, const TDecodeLimits& limits = {});

// Opens and initialises the library now (a failure is told by the next call).
void Open();
bool Started();

// "an integer", "a number", "a text": the type of an option's value in messages.
std::string TypeName(const TOptionValue& v);

}  // namespace ruva::analyzer::srd::library
