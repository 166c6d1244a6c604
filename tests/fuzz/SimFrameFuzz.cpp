// The simulator's frame reader and the instrument model behind it, on random
// bytes at random times. The assembler is checked against a plain model of
// "bytes closer than the gap form one frame"; the parsed commands against the
// frame table; the instrument only for staying sane: no crash, replies in
// whole status bytes, time never running back.
#include <cstdint>
#include <variant>
#include <vector>

#include "sim/Framing.h"
#include "sim/Instrument.h"
#include "sim/Scenes.h"
#include "tests/fuzz/FuzzBytes.h"

using namespace ruva::sim;

namespace {

void CheckCommands(const TFrame& frame) {
  const auto commands = ParseFrame(frame);
  RUVA_FUZZ_CHECK(commands.size() <= 2);
  if (frame.length == 0 || (frame.length > 1 && frame.length < kCommandLength))
    RUVA_FUZZ_CHECK(commands.empty());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (std::holds_alternative<TBreakCommand>(commands[i])) {
      RUVA_FUZZ_CHECK(i == 0);
      RUVA_FUZZ_CHECK(frame.length == 1 || frame.length == kCommandLength + 1);
    } else if (const auto* p = std::get_if<TPulseCommand>(&commands[i])) {
      RUVA_FUZZ_CHECK(p->countTi >= 1 && p->countTi <= 65536);
      RUVA_FUZZ_CHECK(p->countTp >= 1 && p->countTp <= 65536);
      RUVA_FUZZ_CHECK(p->burstCount >= 1 && p->burstCount <= 65536);
      RUVA_FUZZ_CHECK(p->mode >= 10 && p->mode <= 13);
    } else {
      const auto& a = std::get<TArmCommand>(commands[i]);
      RUVA_FUZZ_CHECK(a.mode <= 5 || (a.mode >= 7 && a.mode <= 9));
      RUVA_FUZZ_CHECK(a.triggerValue == frame.Tail()[frame.Tail().size() - kCommandLength]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ruva::fuzz::TFuzzBytes in(data, size);
  const auto scene = static_cast<ESceneKind>(in.Byte() % 3);
  const auto fault = static_cast<EFault>(in.Byte() % 5);
  TSimInstrument instrument(MakeScene(scene), fault);
  TFrameAssembler assembler;

  TNanos now = 0;
  std::size_t modelLength = 0;  // bytes of the open frame by the plain model
  TNanos modelLast = 0;
  std::size_t sent = 0;
  while (!in.Empty()) {
    const std::uint8_t op = in.Byte();
    // Gaps: mostly within a frame, sometimes just below, at or past the gap,
    // now and then seconds (a capture or a burst ends).
    const TNanos gap = op < 128   ? in.Byte() * 10'000
                       : op < 160 ? kFrameGapNs - 1 + (op & 1)
                       : op < 250 ? TNanos(in.Word()) * 1'000'000
                                  : TNanos(in.Word()) * 100'000'000;
    now += gap;
    if (op == 255) {
      instrument.Reset(now);
      continue;
    }
    const std::uint8_t byte = in.Byte();

    const bool modelEnds = modelLength > 0 && now - modelLast >= kFrameGapNs;
    const auto ended = assembler.Push(byte, now);
    RUVA_FUZZ_CHECK(ended.has_value() == modelEnds);
    if (ended) {
      RUVA_FUZZ_CHECK(ended->length == modelLength);
      RUVA_FUZZ_CHECK(ended->lastByteNs == modelLast);
      CheckCommands(*ended);
      modelLength = 0;
    }
    ++modelLength;
    modelLast = now;
    RUVA_FUZZ_CHECK(assembler.Deadline() == modelLast + kFrameGapNs);

    instrument.Receive({&byte, 1}, now);
    const auto out = instrument.TakeOutput(now);
    sent += out.size();
    if (const auto next = instrument.NextDeadline()) RUVA_FUZZ_CHECK(*next >= 0);
  }
  const TNanos end = now + kFrameGapNs;
  if (const auto last = assembler.Take(end)) {
    RUVA_FUZZ_CHECK(last->length == modelLength);
    CheckCommands(*last);
  }
  // Whatever is still due: at most a capture's wait and a reply on the line.
  sent += instrument.TakeOutput(end + 10'000'000'000).size();
  if (fault == EFault::Silent) RUVA_FUZZ_CHECK(sent == 0);
  return 0;
}
