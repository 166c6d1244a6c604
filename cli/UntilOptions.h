#pragma once
// ruva-cli capture's stop conditions: --until REGEX [--report i2c|lcd]...,
// --until-change, --glitch CH:N, --dead-line CH, with --max N and --keep.

#include <optional>
#include <string>
#include <variant>

#include "analyzer/history/CaptureWatch.h"
#include "cli/Options.h"

namespace ruva::cli {

struct TUntilRequest {
  ruva::analyzer::history::TCaptureWatch watch;
  int max = 0;        // captures at most; 0: no limit
  bool keep = false;  // every capture before the match is written too
};

// Nothing when no condition is given; a message for bad or lone options.
// extra: further report lines (the protocol decoders), if any are given.
std::variant<std::optional<TUntilRequest>, std::string> UntilOfArgs(
    const TParsedArgs& a, ruva::analyzer::history::TExtraReport extra = {});

}  // namespace ruva::cli
