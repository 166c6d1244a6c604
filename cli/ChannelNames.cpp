/*
 * Settles which name each of the eight channels carries in output and keeps those names distinct.
 * An explicit --names decides alone; otherwise names start as CHn, the --report wirings are laid
 * over them and the decoder channels over those, so the later source wins.
 */
#include "cli/ChannelNames.h"

#include <algorithm>

namespace ruva::cli {

namespace files = ruva::analyzer::files;
namespace srd = ruva::analyzer::srd;

std::variant<files::TChannelNames, std::string> ChannelNamesOfOption(std::string_view text) {
  const auto names = files::ChannelNamesOf(text);
  if (!names) return std::string("--names takes i2c, lcd or up to eight names");
  for (std::size_t i = 0; i < names->size(); ++i)
    for (std::size_t j = i + 1; j < names->size(); ++j)
      if ((*names)[i] == (*names)[j])
        return "--names: CH" + std::to_string(i) + " and CH" + std::to_string(j) +
               " are both named " + (*names)[i];
  return *names;
}

std::variant<files::TChannelNames, std::string> ChannelNamesOfArgs(
    const TParsedArgs& a, const std::vector<srd::TStack>& stacks) {
  if (const auto given = a.Last("names")) return ChannelNamesOfOption(*given);
  files::TChannelNames names = files::DefaultChannelNames();
  // A name already in use anywhere in the list is dropped, and the channel keeps what it had.
  auto name = [&names](std::size_t ch, const std::string& text) {
    if (std::find(names.begin(), names.end(), text) == names.end()) names[ch] = text;
  };
  for (const auto& [option, value] : a.options) {
    if (option != "report") continue;
    if (const auto wiring = files::ChannelNamesOf(value);
        wiring && (SameWord(value, "i2c") || SameWord(value, "lcd")))
      for (std::size_t ch = 0; ch < names.size(); ++ch)
        if ((*wiring)[ch] != "CH" + std::to_string(ch)) name(ch, (*wiring)[ch]);
  }
  for (const srd::TStack& stack : stacks)
    for (const srd::TDecoderSetup& setup : stack)
      for (const auto& [channel, index] : setup.channels)
        if (index >= 0 && index < static_cast<int>(names.size()))
          name(static_cast<std::size_t>(index), channel);
  return names;
}

}  // namespace ruva::cli
