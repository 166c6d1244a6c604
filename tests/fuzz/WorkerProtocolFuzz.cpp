// The decode worker's frames as either side reads them: any bytes, cut into
// frames, each read by the reader of its kind. A reader never reads past its
// payload, never believes a count its payload cannot hold, and a frame
// longer than the limit stops the buffer.
#include <cstdint>
#include <string_view>

#include "analyzer/srd/WorkerProtocol.h"

namespace protocol = ruva::analyzer::srd::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  protocol::TFrameBuffer in;
  // In pieces of growing size, as a socket hands them over.
  for (std::size_t at = 0, piece = 1; at < size; at += piece, ++piece) {
    const std::size_t n = std::min(piece, size - at);
    in.Append(reinterpret_cast<const char*>(data) + at, n);
    while (auto f = in.Take()) {
      protocol::TReader r(f->payload);
      switch (f->kind) {
        case protocol::kInfos:
          for (std::uint32_t k = r.U32(); k > 0 && !r.Failed(); --k) r.Info();
          break;
        case protocol::kDecode:
          r.Stacks();
          r.U8();
          r.U64();
          break;
        case protocol::kAnnotation:
          r.Annotation();
          break;
        case protocol::kBinary:
          r.Binary();
          break;
        case protocol::kResult:
          r.Text();
          r.Instances();
          break;
        default:
          r.Text();
          break;
      }
      if (r.Failed() && !r.AtEnd()) {
        // A failed reader reads nothing more.
        if (r.U64() != 0) __builtin_trap();
      }
    }
    if (in.Bad()) break;
  }
  return 0;
}
