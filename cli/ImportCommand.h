#pragma once
// ruva-cli import: a recording of another tool (sigrok session, VCD, Saleae
// CSV) as a capture file.

#include <ostream>
#include <span>
#include <string>

namespace ruva::cli {

int RunImport(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace ruva::cli
