#pragma once
// ruva-cli decode: the protocol decoders of libsigrokdecode on capture files,
// with sigrok-cli's -P and -A syntax and, by default, its output.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "analyzer/srd/SigrokDecode.h"
#include "cli/Options.h"

namespace ruva::cli {

int RunDecode(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// One -P argument, a stack of decoders with their options and channels, as
// sigrok-cli reads it, checked against the catalogue (ruva-cli picture and
// capture -P too).
ruva::analyzer::srd::TOrError<ruva::analyzer::srd::TStack> ParseDecoderStack(const std::string& text);
// The stacks of every -P given, in order; the first bad one's message.
ruva::analyzer::srd::TOrError<std::vector<ruva::analyzer::srd::TStack>> ParseDecoderStacks(
    const TParsedArgs& args);

// --timeout SECONDS of one decode: a decimal number (point or comma), more
// than 0, at most a day.
std::optional<double> DecodeTimeoutOf(std::string text);

// An annotation as ruva-cli decode prints it: "uart-1: 48".
std::string AnnotationLine(const ruva::analyzer::srd::TAnnotation& a);

}  // namespace ruva::cli
