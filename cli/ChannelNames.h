#pragma once
// --names: the channel names that output shows, one option for every command
// that prints channels.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "analyzer/files/ExportSigrok.h"
#include "analyzer/srd/SigrokDecode.h"
#include "cli/Options.h"

namespace ruva::cli {

// "i2c", "lcd" or a list for CH0, CH1, ... (see files::ChannelNamesOf), no
// two channels with one name, since JSON output uses them as keys.
std::variant<ruva::analyzer::files::TChannelNames, std::string> ChannelNamesOfOption(
    std::string_view text);

// The names where --names is not the only source: --names where given; else
// the wiring of the --report analyzers (i2c: SCL, SDA) with the -P decoders'
// channels over it ("uart:rx=2" names CH2 rx), CHn where neither names one. A
// name that two channels would share stays CHn on the second.
std::variant<ruva::analyzer::files::TChannelNames, std::string> ChannelNamesOfArgs(
    const TParsedArgs& a, const std::vector<ruva::analyzer::srd::TStack>& stacks);

}  // namespace ruva::cli
