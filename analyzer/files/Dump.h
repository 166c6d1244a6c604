#pragma once
// The buffer dump: the samples between the cursors as numbers, under a header
// of the capture settings. Qt-free; the window and ruva-cli print the same.

#include <string>
#include <string_view>
#include <vector>

#include "analyzer/acquisition/AnalyzerState.h"

namespace ruva::analyzer::files {

// The lines of the dump, in order, without line ends:
//   "* DUMP"
//   STATE mode (5): "* State-Mode"; otherwise
//     "* TriggerWord: " + "EXT.+" (mode 3), "EXT.-" (mode 4), else triggerText
//     "* TriggerPos.: " + PreTriggerOffset in decimal
//     "* SampleClock: " + "EXT.+" (mode 1), "EXT.-" (mode 2), else SampleTime + "us"
//   ""
//   one line per sample from the lower to the higher cursor, both included:
//     index as 4 digits, a tab, the byte as 3 digits ("0037\t165")
//   ""
//   "* END"
// triggerText is what the trigger field shows. Cursors outside 0..2047 are
// taken as the nearest end of the buffer.
std::vector<std::string> DumpLines(const TAnalyzerState& state, std::string_view triggerText);

}  // namespace ruva::analyzer::files
