#pragma once
// ruva-cli decode: the protocol decoders of libsigrokdecode on capture files,
// with sigrok-cli's -P and -A syntax and, by default, its output.

#include <iosfwd>
#include <span>
#include <string>

#include "analyzer/srd/SigrokDecode.h"

namespace ruva::cli {

int RunDecode(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// One -P argument, a stack of decoders with their options and channels, as
// sigrok-cli reads it, checked against the catalogue (ruva-cli picture and
// capture -P too).
ruva::analyzer::srd::TOrError<ruva::analyzer::srd::TStack> ParseDecoderStack(const std::string& text);

}  // namespace ruva::cli
