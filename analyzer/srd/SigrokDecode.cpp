#include "analyzer/srd/SigrokDecode.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "analyzer/srd/DecodeWorker.h"
#include "analyzer/srd/SrdLibrary.h"

namespace ruva::analyzer::srd {

namespace {

// What the program knows of the decoders, asked of the worker once: the
// catalogue and each decoder described live as long as the program. What is
// known is answered under its own lock, so that a window thread asking for
// a described decoder never waits for another thread's decode.
struct TClient {
  std::mutex cacheLock;
  std::optional<std::vector<TDecoderInfo>> catalogue;
  std::map<std::string, TDecoderInfo, std::less<>> described;
  // One question to the worker at a time.
  std::mutex workerLock;
};

TClient& Client() {
  static TClient* client = new TClient;
  return *client;
}

// Set on the thread of a decode, whose sinks may only be answered from what
// is known: the worker is busy with the decode.
thread_local bool tInDecode = false;

std::optional<TDecoderInfo> Known(TClient& c, std::string_view id) {
  std::lock_guard guard(c.cacheLock);
  if (auto it = c.described.find(id); it != c.described.end()) return it->second;
  return std::nullopt;
}

}  // namespace

TResult<std::vector<TDecoderInfo>> Catalogue() {
  TClient& c = Client();
  {
    std::lock_guard guard(c.cacheLock);
    if (c.catalogue) return *c.catalogue;
  }
  if (tInDecode) return Fail(std::string("the decoders cannot be listed during a decode"));
  std::lock_guard worker(c.workerLock);
  auto all = worker::Catalogue();
  if (!all) return Fail(all.Error());
  std::lock_guard guard(c.cacheLock);
  c.catalogue = std::move(all).Value();
  for (const TDecoderInfo& d : *c.catalogue) c.described.emplace(d.id, d);
  return *c.catalogue;
}

TResult<TDecoderInfo> Describe(std::string_view id) {
  TClient& c = Client();
  if (auto known = Known(c, id)) return std::move(*known);
  if (tInDecode)
    return Fail("decoder \"" + std::string(id) + "\" cannot be described during a decode");
  std::lock_guard worker(c.workerLock);
  if (auto known = Known(c, id)) return std::move(*known);  // another thread asked meanwhile
  auto one = worker::Describe(id);
  if (!one) return Fail(one.Error());
  std::lock_guard guard(c.cacheLock);
  return c.described.emplace(std::string(id), std::move(one).Value()).first->second;
}

TStreamResult DecodeStream(std::span<const TStack> stacks, const TStreamInput& input,
                           const TDecodeSinks& sinks, const TDecodeLimits& limits) {
  TClient& c = Client();
  TStreamResult result;
  if (tInDecode) {
    result.error = "a decode cannot start inside another";
    return result;
  }
  if (stacks.empty()) {
    result.error = "no decoder given";
    return result;
  }
  // Described first, so that the sinks can look up the decoders they hear of.
  for (const TStack& stack : stacks)
    for (const TDecoderSetup& s : stack)
      if (auto info = Describe(s.id); !info) {
        result.error = info.Error();
        return result;
      }
  std::lock_guard worker(c.workerLock);
  tInDecode = true;
  struct TLeave {
    ~TLeave() { tInDecode = false; }
  } leave;
  return worker::DecodeStream(stacks, input, sinks, limits);
}

TDecodeResult Decode(std::span<const TStack> stacks, const TDecodeInput& input,
                     const TDecodeLimits& limits) {
  TDecodeResult result;
  TStreamInput stream;
  stream.sampleRate = input.sampleRate;
  stream.firstSample = input.firstSample;
  bool given = false;
  stream.next = [&]() -> TResult<std::span<const std::uint8_t>> {
    if (given) return std::span<const std::uint8_t>{};
    given = true;
    return input.samples;
  };
  TDecodeSinks sinks;
  sinks.annotation = [&](const TAnnotation& a) { result.annotations.push_back(a); };
  TStreamResult r = DecodeStream(stacks, stream, sinks, limits);
  result.error = std::move(r.error);
  result.instances = std::move(r.instances);
  result.timedOut = r.timedOut;
  result.cancelled = r.cancelled;
  return result;
}

std::optional<std::uint64_t> SampleRateOf(const TCapture& c) {
  // External clock and STATE count samples, they give no time.
  const std::int32_t periodUs = SamplePeriodUs(c);
  if (periodUs <= 0) return std::nullopt;
  return 1000000u / static_cast<std::uint64_t>(periodUs);
}

TDecodeInput CaptureInput(const TCapture& c, TSampleRange range) {
  TDecodeInput in;
  const int a = std::clamp(range.first, 0, kSampleCount - 1);
  const int b = std::clamp(range.last, 0, kSampleCount - 1);
  const int first = std::min(a, b), last = std::max(a, b);
  in.samples = std::span<const std::uint8_t>(c.samples).subspan(
      static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
  in.firstSample = static_cast<std::uint64_t>(first);
  in.sampleRate = SampleRateOf(c);
  return in;
}

bool LibraryStarted() {
  TClient& c = Client();
  std::lock_guard worker(c.workerLock);
  return worker::Started() || library::Started();
}

}  // namespace ruva::analyzer::srd
