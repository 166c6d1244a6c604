#pragma once
// ruva-cli decode: the protocol decoders of libsigrokdecode on capture files,
// with sigrok-cli's -P and -A syntax and, by default, its output.

#include <iosfwd>
#include <span>
#include <string>

namespace ruva::cli {

int RunDecode(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace ruva::cli
