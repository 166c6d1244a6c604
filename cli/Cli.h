#pragma once
// ruva-cli's entry: the subcommand table. Qt-free, no window.

#include <iosfwd>
#include <span>
#include <string>

namespace ruva::cli {

// args without the program name; the exit status.
int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace ruva::cli
