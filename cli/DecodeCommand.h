#pragma once
// ruva-cli decode: the protocol decoders of libsigrokdecode on capture files,
// with sigrok-cli's -P and -A syntax and, by default, its output.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analyzer/srd/SigrokDecode.h"
#include "cli/Options.h"

namespace ruva::cli {

int RunDecode(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// One -P argument, a stack of decoders with their options and channels, as
// sigrok-cli reads it, checked against the catalogue (ruva-cli picture and
// capture -P too).
ruva::TResult<ruva::analyzer::srd::TStack> ParseDecoderStack(const std::string& text);
// The stacks of every -P given, in order; the first bad one's message.
ruva::TResult<std::vector<ruva::analyzer::srd::TStack>> ParseDecoderStacks(const TParsedArgs& args);

// -P stacks with their channels as written, resolved for each file by the
// names of its channels.
struct TStackSpec {
  ruva::analyzer::srd::TStack stack;  // channels still empty
  // Per decoder of the stack: decoder channel id -> the name or number given.
  std::vector<std::vector<std::pair<std::string, std::string>>> channels;
};
ruva::TResult<TStackSpec> ParseStackSpec(const std::string& text);
// The stack with each channel given as a logic channel index: a channel's
// name first, then a number below the count, then a name in another case.
// `where` names the file in the message (" of FILE").
ruva::TResult<ruva::analyzer::srd::TStack> ResolveChannels(
    const TStackSpec& spec, const std::vector<std::string>& channelNames, const std::string& where);
// --timeout SECONDS of one decode: a decimal number (point or comma), more
// than 0, at most a day.
std::optional<double> DecodeTimeoutOf(std::string text);

// An annotation as ruva-cli decode prints it: "uart-1: 48".
std::string AnnotationLine(const ruva::analyzer::srd::TAnnotation& a);

}  // namespace ruva::cli
