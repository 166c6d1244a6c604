#pragma once
// Bytes as a hex dump, 16 a line: the offset in eight hex digits, the bytes
// in two groups of eight, and the printable ASCII ones between bars (others
// as "."), as `hexdump -C` prints them:
//   00000000  4f 4b 0d 0a                                       |OK..|

#include <cstdint>
#include <span>
#include <string>

namespace ruva::analyzer::view {

std::string HexDump(std::span<const std::uint8_t> bytes);

}  // namespace ruva::analyzer::view
