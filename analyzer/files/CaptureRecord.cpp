/*
 * Converts between the analyzer's state, a record in memory and the byte image of a capture file.
 * Saving copies state and controls into a record, then encodes it; loading parses and checks the
 * bytes, then applies the record to the state. Both directions use the same offset constants, so
 * they cannot disagree about the layout. Only the parser checks values, which is why the code
 * after it can use a parsed record's indexes directly.
 */
#include "analyzer/files/CaptureRecord.h"

#include <algorithm>

#include "analyzer/acquisition/SettingsTables.h"

namespace ruva::analyzer::files {

namespace {

constexpr std::size_t kOffSourceMode = 0;
constexpr std::size_t kOffTriggerText = 1;  // length byte, then 8 characters
constexpr std::size_t kOffClockIndex = 10;
constexpr std::size_t kOffPreTriggerIndex = 11;
constexpr std::size_t kOffCursor1 = 12;
constexpr std::size_t kOffCursor2 = 14;
constexpr std::size_t kOffViewFirst = 16;
constexpr std::size_t kOffViewLast = 18;
constexpr std::size_t kOffSamples = 25;
constexpr std::size_t kOffRemark = 2073;  // length byte, then 255 characters
// Ties the offsets to the sizes: 25 + 2048 = 2073, and 2073 + 1 + 255 = 2329. A changed sample
// count or capacity stops the build instead of shifting fields in existing files.
static_assert(kOffSamples + kSampleCount == kOffRemark);
static_assert(kOffRemark + 1 + kRemarkCapacity == kCaptureRecordSize);

// The limits follow the sizes of the tables, but DescribeRecordError spells out 0..13 and 0..7 as
// text; change both together.
constexpr std::uint8_t kMaxClockIndex = kClockTable.size() - 1;
constexpr std::uint8_t kMaxPreTriggerIndex = kPreTriggerTexts.size() - 1;
constexpr int kLastSample = kSampleCount - 1;

using TBytes = std::array<std::uint8_t, kCaptureRecordSize>;

// Goes through the unsigned type so that the shift works on the plain bit pattern: 2047 is stored
// as FF 07, -1 as FF FF.
void PutInt16(TBytes& out, std::size_t at, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out[at] = static_cast<std::uint8_t>(u & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

// The inverse of PutInt16. The sign comes back with the cast, so FF FF reads as -1 and
// IsSampleIndex can refuse it.
std::int16_t GetInt16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8)));
}

// Writes no more than the length byte and the characters, and does not check the size. The
// caller's string must fit its slot, or it would overwrite the next field; the records' short
// strings have the slots' capacities, 8 and 255.
void PutString(TBytes& out, std::size_t at, const std::string& s) {
  out[at] = static_cast<std::uint8_t>(s.size());
  std::copy(s.begin(), s.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 1));
}

// The length is the caller's and not read here from the length byte at `at`, so that the parser
// can check it before any character is touched.
std::string GetString(std::span<const std::uint8_t> in, std::size_t at, std::size_t length) {
  const auto* first = reinterpret_cast<const char*>(in.data() + at + 1);
  return std::string(first, length);
}

bool IsSampleIndex(std::int16_t v) { return v >= 0 && v <= kLastSample; }

// ViewOrder shares the name of ViewFirst because the value reported for it is view first. The
// return after the switch serves a value that is no enumerator.
const char* FieldName(ERecordField f) {
  switch (f) {
    case ERecordField::Length:
      return "length";
    case ERecordField::SourceMode:
      return "source mode";
    case ERecordField::TriggerTextLength:
      return "trigger text length";
    case ERecordField::ClockIndex:
      return "clock index";
    case ERecordField::PreTriggerIndex:
      return "pre-trigger index";
    case ERecordField::Cursor1:
      return "cursor 1";
    case ERecordField::Cursor2:
      return "cursor 2";
    case ERecordField::ViewFirst:
      return "view first";
    case ERecordField::ViewLast:
      return "view last";
    case ERecordField::ViewOrder:
      return "view first";
  }
  return "field";
}

}  // namespace

// The trigger text and the list positions come from the controls, because the state holds these
// settings only in their encoded form.
TCaptureRecord MakeCaptureRecord(const TAnalyzerState& state, const TRecordSettings& controls) {
  TCaptureRecord r;
  r.SourceMode = state.SourceMode;
  r.TriggerText = controls.TriggerText;
  r.ClockIndex = controls.ClockIndex;
  r.PreTriggerIndex = controls.PreTriggerIndex;
  r.Cursor1 = state.Cursor1;
  r.Cursor2 = state.Cursor2;
  r.ViewFirst = state.ViewFirst;
  r.ViewLast = state.ViewLast;
  r.Samples = state.Samples;
  r.Remarks = state.Remarks.Str();
  return r;
}

TBytes EncodeCaptureRecord(const TCaptureRecord& record) {
  TBytes out{};  // reserved and spare bytes stay 0
  out[kOffSourceMode] = record.SourceMode;
  PutString(out, kOffTriggerText, record.TriggerText.Str());
  out[kOffClockIndex] = record.ClockIndex;
  out[kOffPreTriggerIndex] = record.PreTriggerIndex;
  PutInt16(out, kOffCursor1, record.Cursor1);
  PutInt16(out, kOffCursor2, record.Cursor2);
  PutInt16(out, kOffViewFirst, record.ViewFirst);
  PutInt16(out, kOffViewLast, record.ViewLast);
  std::copy(record.Samples.begin(), record.Samples.end(), out.begin() + kOffSamples);
  PutString(out, kOffRemark, record.Remarks.Str());
  return out;
}

TBytes BuildCaptureRecord(const TAnalyzerState& state, const TRecordSettings& controls) {
  return EncodeCaptureRecord(MakeCaptureRecord(state, controls));
}

TRecordSettings SettingsOfState(const TAnalyzerState& state) {
  TRecordSettings s;
  // 255 remains when no table entry matches; it lies above the last clock index, so
  // ParseCaptureRecord would refuse it. The loop does not stop at a match, so the last matching
  // entry counts.
  s.ClockIndex = 255;
  for (std::size_t i = 0; i < kClockTable.size(); ++i)
    if (kClockTable[i].divider == state.ClockDivider && kClockTable[i].range == state.ClockRange)
      s.ClockIndex = static_cast<std::uint8_t>(i);
  // A whole-number division: offset 512 gives position 2, and an offset between two blocks goes to
  // the lower one.
  s.PreTriggerIndex = static_cast<std::uint8_t>(state.PreTriggerOffset / kPreTriggerBlock);
  if (IsExternalTrigger(ModeOf(state)))
    s.TriggerText = kExtTriggerText;
  else
    s.TriggerText = TriggerWordText({state.TriggerValue, state.TriggerMask});
  return s;
}

std::string DescribeRecordError(const TRecordError& error) {
  const std::string value = std::to_string(error.Value);
  const std::string name = FieldName(error.Field);
  switch (error.Field) {
    case ERecordField::Length:
      return "the file ends after " + value + " bytes; a capture file holds " +
             std::to_string(kCaptureRecordSize);
    case ERecordField::SourceMode:
      return name + " " + value + " is outside 0..5";
    case ERecordField::TriggerTextLength:
      return name + " " + value + " is above 8";
    case ERecordField::ClockIndex:
      return name + " " + value + " is outside 0..13";
    case ERecordField::PreTriggerIndex:
      return name + " " + value + " is outside 0..7";
    case ERecordField::ViewOrder:
      return name + " " + value + " is above view last";
    // The two cursors and the two view limits share one range and so one message.
    default:
      return name + " " + value + " is outside 0..2047";
  }
}

// Each value is stored into a local record and checked before the next one is read. The record
// moves into the result only at the very end, so a failed parse returns an error and an empty
// Record, never a half-filled one.
TParsedRecord ParseCaptureRecord(std::span<const std::uint8_t> bytes) {
  TParsedRecord out;
  auto fail = [&out](ERecordField f, long v) {
    out.Error = {f, v};
    return out;
  };
  // Must come first: every later read uses a fixed offset and relies on the full length being
  // there.
  if (bytes.size() < kCaptureRecordSize)
    return fail(ERecordField::Length, static_cast<long>(bytes.size()));

  TCaptureRecord r;
  r.SourceMode = bytes[kOffSourceMode];
  if (!IsCaptureMode(SourceModeOf(r.SourceMode)))
    return fail(ERecordField::SourceMode, r.SourceMode);
  const std::uint8_t textLength = bytes[kOffTriggerText];
  // Checked before the text is read, since a length of 9 would take the clock index at offset 10
  // for a character.
  if (textLength > kTriggerTextCapacity) return fail(ERecordField::TriggerTextLength, textLength);
  r.TriggerText = GetString(bytes, kOffTriggerText, textLength);
  r.ClockIndex = bytes[kOffClockIndex];
  if (r.ClockIndex > kMaxClockIndex) return fail(ERecordField::ClockIndex, r.ClockIndex);
  r.PreTriggerIndex = bytes[kOffPreTriggerIndex];
  if (r.PreTriggerIndex > kMaxPreTriggerIndex)
    return fail(ERecordField::PreTriggerIndex, r.PreTriggerIndex);

  // Each row refers to a member of r, so the loop both fills and checks it. The rows stand in
  // offset order, which makes the first bad field the one reported.
  struct {
    std::int16_t& field;
    std::size_t at;
    ERecordField name;
  } const indexes[] = {{r.Cursor1, kOffCursor1, ERecordField::Cursor1},
                       {r.Cursor2, kOffCursor2, ERecordField::Cursor2},
                       {r.ViewFirst, kOffViewFirst, ERecordField::ViewFirst},
                       {r.ViewLast, kOffViewLast, ERecordField::ViewLast}};
  for (const auto& ix : indexes) {
    ix.field = GetInt16(bytes, ix.at);
    if (!IsSampleIndex(ix.field)) return fail(ix.name, ix.field);
  }
  // Both limits are known to be in range here. Equal limits pass, as a view of one sample. The
  // cursors get no such check, because either may be the higher one.
  if (r.ViewFirst > r.ViewLast) return fail(ERecordField::ViewOrder, r.ViewFirst);

  std::copy_n(bytes.begin() + kOffSamples, kSampleCount, r.Samples.begin());
  // The length byte needs no check: its highest value, 255, is the capacity, and such a remark
  // ends exactly at byte 2329.
  r.Remarks = GetString(bytes, kOffRemark, bytes[kOffRemark]);
  out.Record = std::move(r);
  return out;
}

TRecordSettings LoadedSettings(const TCaptureRecord& record) {
  return SettingsUnderMode(SourceModeOf(record.SourceMode),
                           {record.TriggerText.Str(), record.ClockIndex, record.PreTriggerIndex});
}

void ApplyCaptureRecordToState(const TCaptureRecord& record, TAnalyzerState& state) {
  // As Load applies it: the stored text parsed, both list positions applied,
  // then the mode's rules. An external-trigger mode shows "  EXT.  " but
  // keeps what the stored text parsed to.
  TRecordSettings shown{record.TriggerText.Str(), record.ClockIndex, record.PreTriggerIndex};
  ApplyShownSettings(shown, state);
  ApplyModeRules(SourceModeOf(record.SourceMode), shown, state);
  ApplyRecordContents(record, state);
}

// Plain copies that leave the mode, trigger and clock fields alone, so this can follow the
// derivation of the settings without disturbing it.
void ApplyRecordContents(const TCaptureRecord& record, TAnalyzerState& state) {
  state.Cursor1 = record.Cursor1;
  state.Cursor2 = record.Cursor2;
  state.ViewFirst = record.ViewFirst;
  state.ViewLast = record.ViewLast;
  state.Samples = record.Samples;
  state.Remarks = record.Remarks.Str();
}

}  // namespace ruva::analyzer::files
