#pragma once
// The binary output of the chosen decoders over a whole capture (uart rx and
// tx data, spi mosi and miso ...): one stream per decoder instance and
// binary class, in the order they first wrote, each with its bytes in the
// order the decoder gave them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analyzer/acquisition/Capture.h"
#include "analyzer/srd/SigrokDecode.h"

namespace ruva::analyzer::srd {

struct TBinaryStream {
  std::string instance;  // "uart-1"
  int binaryClass = 0;
  std::uint64_t firstSample = 0, lastSample = 0;
  std::vector<std::uint8_t> bytes;
};

struct TSigrokBinary {
  std::vector<TBinaryStream> streams;  // as far as the decode came
  std::string error;                   // empty when it ran through
};

TSigrokBinary SigrokBinary(const TCapture& c, std::span<const TStack> stacks);

}  // namespace ruva::analyzer::srd
