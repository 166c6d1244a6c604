/*
 * Builds the dump line by line, collecting the ASCII column while the hex cells are written; empty
 * input gives an empty string.
 */
#include "analyzer/view/HexDump.h"

#include <cstdio>

namespace ruva::analyzer::view {

std::string HexDump(std::span<const std::uint8_t> bytes) {
  std::string out;
  char cell[32];
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    std::snprintf(cell, sizeof cell, "%08zx  ", at);
    out += cell;
    std::string ascii;
    for (std::size_t k = 0; k < 16; ++k) {
      if (at + k < bytes.size()) {
        const std::uint8_t b = bytes[at + k];
        std::snprintf(cell, sizeof cell, "%02x ", b);
        out += cell;
        ascii += b >= 32 && b < 127 ? static_cast<char>(b) : '.';
      } else {
        // As wide as one hex cell, so the bars of a short last line stay aligned.
        out += "   ";
      }
      if (k == 7) out += ' ';
    }
    out += " |" + ascii + "|\n";
  }
  return out;
}

}  // namespace ruva::analyzer::view
