#pragma once
// ruva-cli picture: the decoder view of a capture file as PNG or SVG, drawn
// as the analyzer's Decoder View window draws it, without a display.

#include <iosfwd>
#include <span>
#include <string>

namespace ruva::cli {

int RunPicture(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace ruva::cli
