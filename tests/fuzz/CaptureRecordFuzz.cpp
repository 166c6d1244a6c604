// The capture-file parser on any bytes, whole records and cut ones. A record
// it accepts has every field in range, encodes back to the same bytes (the
// reserved and spare bytes aside, which are written as 0) and loads into a
// state that the dump, the export and the measurements take; a refusal names
// a field and has a message.
#include <cstdint>
#include <cstring>
#include <span>

#include "analyzer/files/CaptureRecord.h"
#include "analyzer/files/Dump.h"
#include "analyzer/files/Export.h"
#include "analyzer/measure/Measurements.h"
#include "tests/fuzz/FuzzBytes.h"

using namespace ruva::analyzer::files;

namespace {

bool InSamples(std::int16_t v) { return v >= 0 && v < ruva::analyzer::kSampleCount; }

bool SameRecord(const TCaptureRecord& a, const TCaptureRecord& b) {
  return a.SourceMode == b.SourceMode && a.TriggerText.Str() == b.TriggerText.Str() &&
         a.ClockIndex == b.ClockIndex && a.PreTriggerIndex == b.PreTriggerIndex &&
         a.Cursor1 == b.Cursor1 && a.Cursor2 == b.Cursor2 && a.ViewFirst == b.ViewFirst &&
         a.ViewLast == b.ViewLast && a.Samples == b.Samples && a.Remarks.Str() == b.Remarks.Str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = ParseCaptureRecord(std::span<const std::uint8_t>(data, size));
  if (!parsed.Record) {
    RUVA_FUZZ_CHECK((parsed.Error.Field == ERecordField::Length) == (size < kCaptureRecordSize));
    RUVA_FUZZ_CHECK(!DescribeRecordError(parsed.Error).empty());
    return 0;
  }
  RUVA_FUZZ_CHECK(size >= kCaptureRecordSize);
  const TCaptureRecord& r = *parsed.Record;
  RUVA_FUZZ_CHECK(r.SourceMode <= 5 && r.TriggerText.Length() <= 8 && r.ClockIndex <= 13 &&
                  r.PreTriggerIndex <= 7);
  RUVA_FUZZ_CHECK(InSamples(r.Cursor1) && InSamples(r.Cursor2) && InSamples(r.ViewFirst) &&
                  InSamples(r.ViewLast) && r.ViewFirst <= r.ViewLast);

  const auto bytes = EncodeCaptureRecord(r);
  const auto again = ParseCaptureRecord(bytes);
  RUVA_FUZZ_CHECK(again.Record && SameRecord(*again.Record, r));
  // Every byte that is read comes back as it was.
  const std::size_t triggerLen = data[1], remarkLen = data[2073];
  for (std::size_t i = 0; i < kCaptureRecordSize; ++i) {
    const bool spare =
        (i >= 2 + triggerLen && i < 10) || (i >= 20 && i < 25) || i >= 2074 + remarkLen;
    RUVA_FUZZ_CHECK(bytes[i] == (spare ? 0 : data[i]));
  }

  ruva::analyzer::TAnalyzerState state;
  ApplyCaptureRecordToState(r, state);
  const auto settings = LoadedSettings(r);
  RUVA_FUZZ_CHECK(state.ViewFirst == r.ViewFirst && state.ViewLast == r.ViewLast);
  RUVA_FUZZ_CHECK(state.Samples == r.Samples);
  RUVA_FUZZ_CHECK((state.TriggerValue & state.TriggerMask) == state.TriggerMask);
  const auto lines = DumpLines(state, settings.TriggerText);
  RUVA_FUZZ_CHECK(!lines.empty());
  // What ruva-cli and File > Export make of a loaded file.
  RUVA_FUZZ_CHECK(!VcdText(CaptureOf(state)).empty() && !CsvText(CaptureOf(state)).empty());
  const auto report = ruva::analyzer::measure::MeasureReport(state, state.Cursor1, state.Cursor2);
  RUVA_FUZZ_CHECK(!report.empty() && report.back() == "* END");
  return 0;
}
