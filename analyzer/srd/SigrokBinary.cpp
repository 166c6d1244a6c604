/*
 * Runs the stacks over the whole capture and gathers their binary chunks into one stream per
 * instance and class; with no stacks the result is empty and carries no error.
 */
#include "analyzer/srd/SigrokBinary.h"

namespace ruva::analyzer::srd {

TSigrokBinary SigrokBinary(const TCapture& c, std::span<const TStack> stacks) {
  TSigrokBinary out;
  if (stacks.empty()) return out;
  const TDecodeInput whole = CaptureInput(c, kWholeBuffer);
  TStreamInput input;
  input.sampleRate = whole.sampleRate;
  input.firstSample = whole.firstSample;
  bool given = false;
  input.next = [&]() -> TResult<std::span<const std::uint8_t>> {
    // The samples go out as one chunk; the empty span on the second call ends the input.
    if (given) return std::span<const std::uint8_t>();
    given = true;
    return whole.samples;
  };
  TDecodeSinks sinks;
  sinks.annotation = [](const TAnnotation&) {};
  sinks.binary = [&out](const TBinaryChunk& b) {
    TBinaryStream* stream = nullptr;
    // Looked up anew for each chunk, since push_back may move the streams.
    for (TBinaryStream& known : out.streams)
      if (known.instance == b.instance && known.binaryClass == b.binaryClass) stream = &known;
    if (!stream) {
      out.streams.push_back({b.instance, b.binaryClass, b.start, b.end, {}});
      stream = &out.streams.back();
    }
    // Only the end moves: chunks at 10-20 and 30-40 give a stream from 10 to 40.
    stream->lastSample = b.end;
    stream->bytes.insert(stream->bytes.end(), b.bytes.begin(), b.bytes.end());
  };
  out.error = DecodeStream(stacks, input, sinks).error;
  return out;
}

}  // namespace ruva::analyzer::srd
