// The three recording readers on any bytes: a reading either fails with a
// message or gives channels whose change times ascend within the file's
// length, and the 2048 samples taken from it only use mapped channels.
#include <cstdint>

#include "analyzer/files/Import.h"
#include "tests/fuzz/FuzzBytes.h"

using namespace ruva::analyzer::files;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ruva::fuzz::TFuzzBytes in(data, size);
  const std::uint8_t which = in.Byte();
  const std::uint8_t clock = static_cast<std::uint8_t>(1 + in.Byte() % 13);
  const std::uint16_t startUs = in.Word();
  const std::string_view rest = in.Rest();
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());

  std::variant<TRecording, std::string> read;
  switch (which % 4) {
    case 0: read = ReadRecording(bytes); break;
    case 1: read = ReadVcd(rest); break;
    case 2: read = ReadSaleaeCsv(rest); break;
    default: read = ReadSigrokSession(bytes); break;
  }
  if (const auto* why = std::get_if<std::string>(&read)) {
    RUVA_FUZZ_CHECK(!why->empty());
    return 0;
  }
  const TRecording& rec = std::get<TRecording>(read);
  RUVA_FUZZ_CHECK(!rec.channels.empty());
  for (const TRecordedChannel& c : rec.channels)
    for (std::size_t i = 0; i < c.changes.size(); ++i) {
      RUVA_FUZZ_CHECK(c.changes[i] > 0 && c.changes[i] <= rec.lengthPs);
      if (i > 0) RUVA_FUZZ_CHECK(c.changes[i] > c.changes[i - 1]);
    }
  TImportSpan span{std::int64_t{startUs} * 1'000'000, clock, {0, -1, -1, -1, -1, -1, -1, 1}};
  const auto samples = ImportSamples(rec, span);
  for (std::uint8_t s : samples) {
    RUVA_FUZZ_CHECK((s & 0x7E) == 0);
    if (rec.channels.size() < 2) RUVA_FUZZ_CHECK((s & 0x80) == 0);
  }
  const double coverage = ImportCoverage(rec, span);
  RUVA_FUZZ_CHECK(coverage >= 0.0 && coverage <= 1.0);
  (void)DefaultImportClock(rec);
  return 0;
}
