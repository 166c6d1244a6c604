// The recording readers and the import on any bytes: a reading either fails
// with a message or gives channels whose first and last changes and shortest
// pulses lie within the file's length, and the 2048 samples taken from it
// only use mapped channels. Besides the input as it is, an input can be a
// recipe for a large one (a pattern repeated to megabytes, as a VCD, a CSV or
// the logic of a deflated session), which a fuzzer's few kilobytes of input
// cannot reach otherwise: a deflate bomb, a file of endless words.
#include <minizip/zip.h>

#include <cstdint>
#include <vector>

#include "analyzer/files/Import.h"
#include "analyzer/files/ZipBuffer.h"
#include "tests/fuzz/FuzzBytes.h"

using namespace ruva::analyzer::files;

namespace {

std::vector<std::uint8_t> Session(std::string_view metadata, std::string_view pattern,
                                  std::size_t repeats, int chunks) {
  TZipBuffer out;
  zlib_filefunc64_def io = ZipBufferFunctions(out);
  zipFile zip = zipOpen2_64("fuzz", APPEND_STATUS_CREATE, nullptr, &io);
  auto add = [&](const std::string& name, std::string_view data, std::size_t times) {
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1,
                          1);
    for (std::size_t i = 0; i < times && !data.empty(); ++i)
      zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
    zipCloseFileInZip(zip);
  };
  add("metadata", metadata, 1);
  for (int c = 1; c <= chunks; ++c) add("logic-1-" + std::to_string(c), pattern, repeats);
  zipClose(zip, nullptr);
  return std::move(out.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ruva::fuzz::TFuzzBytes in(data, size);
  const std::uint8_t which = in.Byte();
  const std::uint8_t clock = static_cast<std::uint8_t>(1 + in.Byte() % 13);
  const std::uint16_t startUs = in.Word();
  const std::uint16_t rate = in.Word();
  std::vector<std::uint8_t> bytes;
  // A large input takes far longer to read than a small one: three in
  // sixteen runs are recipes, so that the fuzzer still tries many small inputs.
  // Four times the readers' 1 MiB buffers: enough to cross them, small
  // enough that a run under the sanitizers takes well under a second.
  constexpr std::size_t kLargest = std::size_t{4} << 20;
  switch (which % 16) {
    default: {  // as it is
      const std::string_view rest = in.Rest();
      bytes.assign(rest.begin(), rest.end());
      break;
    }
    case 1: {  // a text with its body repeated: up to kLargest
      const std::string_view head = in.Counted();
      const std::string_view body = in.Counted();
      const std::size_t repeats =
          (std::size_t{in.Word()} << 8) % (kLargest / (body.size() + 1) + 1);
      bytes.assign(head.begin(), head.end());
      for (std::size_t i = 0; i < repeats && !body.empty(); ++i)
        bytes.insert(bytes.end(), body.begin(), body.end());
      break;
    }
    case 2:
    case 3: {  // a session whose logic is a pattern repeated: up to kLargest unpacked
      const std::string_view metadata = in.Counted();
      const std::string_view pattern = in.Counted();
      const int chunks = 1 + in.Byte() % 3;
      const std::size_t repeats =
          (std::size_t{in.Word()} << 6) % (kLargest / (pattern.size() + 1) / chunks + 1);
      std::string meta = "[device 1]\ncapturefile=logic-1\n";
      meta += metadata;
      bytes =
          Session(which % 16 == 2 ? std::string_view(meta) : metadata, pattern, repeats, chunks);
      break;
    }
  }
  TRecordingOptions options;
  if (rate & 1) options.rateHz = rate;

  auto read = ReadRecording(bytes, options);
  if (!read) {
    RUVA_FUZZ_CHECK(!read.Error().empty());
    return 0;
  }
  const TRecording& rec = read.Value();
  RUVA_FUZZ_CHECK(!rec.channels.empty());
  RUVA_FUZZ_CHECK(rec.lengthPs >= 0 && rec.sampleCount > 0);
  for (const TRecordedChannel& c : rec.channels) {
    RUVA_FUZZ_CHECK(c.firstChangePs <= c.lastChangePs && c.lastChangePs <= rec.lengthPs);
    RUVA_FUZZ_CHECK((c.firstChangePs < 0) == (c.lastChangePs < 0));
    if (c.shortestPulsePs)
      RUVA_FUZZ_CHECK(*c.shortestPulsePs > 0 &&
                      *c.shortestPulsePs <= c.lastChangePs - c.firstChangePs);
  }
  TImportSpan span{std::int64_t{startUs} * 1'000'000, clock, {0, -1, -1, -1, -1, -1, -1, 1}};
  const auto samples = ImportSamples(rec, span);
  RUVA_FUZZ_CHECK(samples.Ok());
  for (std::uint8_t s : samples.Value()) {
    RUVA_FUZZ_CHECK((s & 0x7E) == 0);
    if (rec.channels.size() < 2) RUVA_FUZZ_CHECK((s & 0x80) == 0);
  }
  const double coverage = ImportCoverage(rec, span);
  RUVA_FUZZ_CHECK(coverage >= 0.0 && coverage <= 1.0);
  const TImportSpan defaults = DefaultImportSpan(rec);
  RUVA_FUZZ_CHECK(defaults.startPs >= 0 && defaults.startPs <= rec.lengthPs);
  (void)SummarizeImport(rec, defaults);
  (void)StepImportSpan(rec, defaults, 1);
  return 0;
}
