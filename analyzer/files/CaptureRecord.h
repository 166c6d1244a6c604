#pragma once
// The capture file: one fixed-size record, no header, signature, checksum or
// version. Qt-free; the window and ruva-cli read and write files through here.
//
// TCaptureRecord on disk, 2329 bytes, numbers little-endian, strings as one
// length byte, the characters and spare bytes up to the capacity:
//   offset size field              content
//   0      1    source mode        0..5
//   1      1    trigger text len   0..8
//   2      8    trigger text       the trigger field as shown, CH 7 first ("0", "1",
//                                  "X", also "H", "L"; "  EXT.  " with an external trigger)
//   10     1    clock index        position in the sample clock list, 0..13 (0 = " EXT. ")
//   11     1    pre-trigger index  position in the pre-trigger list, 0..7 (0 = " 0,0 %")
//   12     2    cursor 1           signed sample index 0..2047
//   14     2    cursor 2           signed sample index 0..2047
//   16     2    view first         signed sample index 0..2047
//   18     2    view last          signed sample index, view first..2047
//   20     5    reserved           written as 0, never read
//   25     2048 samples            sample 0 first; bit n = CH n
//   2073   1    remark length      0..255
//   2074   255  remark text        lines separated by CR LF
// Both texts are Windows code page 1252 (Cp1252.h). Spare bytes past a
// string's length are written as 0 and never read.
//
// The settings are kept as the user chose them (text and list positions), not
// in the encoded form sent to the instrument; loading derives the encoding.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/acquisition/ModeRules.h"
#include "analyzer/acquisition/ShortString.h"

namespace ruva::analyzer::files {

inline constexpr std::size_t kCaptureRecordSize = 2329;
inline constexpr std::size_t kTriggerTextCapacity = 8;
inline constexpr std::size_t kRemarkCapacity = 255;

struct TCaptureRecord {
  std::uint8_t SourceMode = 0;
  TShortString<kTriggerTextCapacity> TriggerText;
  std::uint8_t ClockIndex = 0;
  std::uint8_t PreTriggerIndex = 0;
  std::int16_t Cursor1 = 0;
  std::int16_t Cursor2 = 0;
  std::int16_t ViewFirst = 0;
  std::int16_t ViewLast = 0;
  std::array<std::uint8_t, kSampleCount> Samples{};
  TShortString<kRemarkCapacity> Remarks;  // code page 1252, CR LF between lines
};

// What the setting controls show: the trigger field's text and the positions
// selected in the two lists (255 = no selection).
using TRecordSettings = ruva::analyzer::TShownSettings;

// The record of the current state and controls. The trigger text is cut at 8
// characters. Any value is stored as given; nothing is checked here.
TCaptureRecord MakeCaptureRecord(const TAnalyzerState& state, const TRecordSettings& controls);
std::array<std::uint8_t, kCaptureRecordSize> EncodeCaptureRecord(const TCaptureRecord& record);
std::array<std::uint8_t, kCaptureRecordSize> BuildCaptureRecord(const TAnalyzerState& state,
                                                                const TRecordSettings& controls);

// What the controls would show for the settings of a state that no window set
// (ruva-cli): the clock position whose divider and range match (255 if none),
// the pre-trigger position PreTriggerOffset / 256, and the trigger word as
// text ("  EXT.  " in the external-trigger modes 3 and 4).
TRecordSettings SettingsOfState(const TAnalyzerState& state);

// The first field of a record that this program never writes.
enum class ERecordField : std::uint8_t {
  Length,             // fewer than 2329 bytes; value = the number there are
  SourceMode,         // above 5
  TriggerTextLength,  // above 8
  ClockIndex,         // above 13
  PreTriggerIndex,    // above 7
  Cursor1,            // outside 0..2047
  Cursor2,
  ViewFirst,
  ViewLast,
  ViewOrder,  // view first above view last; value = view first
};

struct TRecordError {
  ERecordField Field = ERecordField::Length;
  long Value = 0;  // the offending value
  bool operator==(const TRecordError&) const = default;
};

// One line for the user, e.g. "clock index 17 is outside 0..13".
std::string DescribeRecordError(const TRecordError& error);

struct TParsedRecord {
  std::optional<TCaptureRecord> Record;  // set when the bytes hold a valid record
  TRecordError Error;                    // otherwise the first bad field, in offset order
};

// Reads the first 2329 bytes; more are ignored, fewer are an error. Fields are
// checked in offset order and the first bad one is named.
TParsedRecord ParseCaptureRecord(std::span<const std::uint8_t> bytes);

// The controls after loading a record: the stored settings under the stored
// source mode's rules (SettingsUnderMode, ModeRules.h).
TRecordSettings LoadedSettings(const TCaptureRecord& record);

// The state fields that loading sets, derived exactly as the window's Load
// applies them: SourceMode; TriggerValue and TriggerMask from the stored text;
// ClockDivider, ClockRange, SampleTime, TimeUnit from the loaded clock
// position; PreTriggerCode, PreTriggerOffset from the loaded pre-trigger
// position; Cursor1, Cursor2, ViewFirst, ViewLast, Samples, Remarks as stored.
// CaptureFileName is the caller's (the record does not hold its own path).
// The record must have come from ParseCaptureRecord or MakeCaptureRecord of a
// valid state; values outside their ranges are taken as they are.
void ApplyCaptureRecordToState(const TCaptureRecord& record, TAnalyzerState& state);

// The part of it that the record holds as it is: Cursor1, Cursor2, ViewFirst,
// ViewLast, Samples, Remarks.
void ApplyRecordContents(const TCaptureRecord& record, TAnalyzerState& state);

}  // namespace ruva::analyzer::files
