#include "analyzer/srd/SigrokDecode.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "analyzer/files/Export.h"
#include "analyzer/srd/DecodeWorker.h"
#include "analyzer/srd/SrdLibrary.h"

namespace ruva::analyzer::srd {

namespace {

// What the program knows of the decoders, asked of the worker once: the
// catalogue and each decoder described lives as long as the program.
struct TClient {
  // Recursive: a decode's sinks may describe the decoders of its stacks.
  std::recursive_mutex lock;
  bool inDecode = false;
  std::optional<std::vector<TDecoderInfo>> catalogue;
  std::map<std::string, TDecoderInfo, std::less<>> described;
};

TClient& Client() {
  static TClient* client = new TClient;
  return *client;
}

}  // namespace

TOrError<std::vector<TDecoderInfo>> Catalogue() {
  TClient& c = Client();
  std::lock_guard guard(c.lock);
  if (!c.catalogue) {
    if (c.inDecode) return std::string("the decoders cannot be listed during a decode");
    auto all = worker::Catalogue();
    if (auto* message = std::get_if<std::string>(&all)) return *message;
    c.catalogue = std::get<std::vector<TDecoderInfo>>(std::move(all));
    for (const TDecoderInfo& d : *c.catalogue) c.described.emplace(d.id, d);
  }
  return *c.catalogue;
}

TOrError<TDecoderInfo> Describe(std::string_view id) {
  TClient& c = Client();
  std::lock_guard guard(c.lock);
  if (auto it = c.described.find(id); it != c.described.end()) return it->second;
  if (c.inDecode)
    return "decoder \"" + std::string(id) + "\" cannot be described during a decode";
  auto one = worker::Describe(id);
  if (auto* message = std::get_if<std::string>(&one)) return *message;
  return c.described.emplace(std::string(id), std::get<TDecoderInfo>(std::move(one))).first->second;
}

TStreamResult DecodeStream(std::span<const TStack> stacks, const TStreamInput& input,
                           const TDecodeSinks& sinks, const TDecodeLimits& limits) {
  TClient& c = Client();
  std::lock_guard guard(c.lock);
  TStreamResult result;
  if (c.inDecode) {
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
      if (auto info = Describe(s.id); auto* message = std::get_if<std::string>(&info)) {
        result.error = *message;
        return result;
      }
  c.inDecode = true;
  struct TLeave {
    TClient& c;
    ~TLeave() { c.inDecode = false; }
  } leave{c};
  return worker::DecodeStream(stacks, input, sinks, limits);
}

TDecodeResult Decode(std::span<const TStack> stacks, const TDecodeInput& input,
                     const TDecodeLimits& limits) {
  TDecodeResult result;
  TStreamInput stream;
  stream.sampleRate = input.sampleRate;
  stream.firstSample = input.firstSample;
  bool given = false;
  stream.next = [&]() -> TOrError<std::span<const std::uint8_t>> {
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

std::optional<std::uint64_t> SampleRateOf(const TAnalyzerState& s) {
  // External clock and STATE count samples, they give no time.
  const std::int32_t periodUs = files::SamplePeriodUs(s);
  if (periodUs <= 0) return std::nullopt;
  return 1000000u / static_cast<std::uint64_t>(periodUs);
}

TDecodeInput CaptureInput(const TAnalyzerState& s, bool betweenCursors) {
  TDecodeInput in;
  int first = 0, last = kSampleCount - 1;
  if (betweenCursors) {
    first = std::clamp<int>(std::min(s.Cursor1, s.Cursor2), 0, kSampleCount - 1);
    last = std::clamp<int>(std::max(s.Cursor1, s.Cursor2), 0, kSampleCount - 1);
  }
  in.samples = std::span<const std::uint8_t>(s.Samples).subspan(
      static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
  in.firstSample = static_cast<std::uint64_t>(first);
  in.sampleRate = SampleRateOf(s);
  return in;
}

bool LibraryStarted() {
  TClient& c = Client();
  std::lock_guard guard(c.lock);
  return worker::Started() || library::Started();
}

}  // namespace ruva::analyzer::srd
