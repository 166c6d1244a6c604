// The capture record: its bytes, the refusal of records this program never
// writes, and the state that loading derives.
#include <gtest/gtest.h>

#include <vector>

#include "analyzer/files/CaptureRecord.h"

namespace ruva::analyzer::files {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Pins down the fixed 2329-byte capture record and what a loaded record does to the analyzer
// state. Most tests start from Sample, which is valid in every field, change one thing and run it
// through encoding, parsing or both. A parse gives either a record or an error holding the field
// and the offending value. The later tests leave the bytes behind and check the settings derived
// from a record, and the way back from a state to list positions and trigger text.
TCaptureRecord Sample() {
  TCaptureRecord r;
  r.SourceMode = 0;
  r.TriggerText = "10X0HL1X";
  r.ClockIndex = 8;
  r.PreTriggerIndex = 4;
  r.Cursor1 = 300;
  r.Cursor2 = 2047;
  r.ViewFirst = 256;
  r.ViewLast = 511;
  for (std::size_t i = 0; i < r.Samples.size(); ++i)
    r.Samples[i] = static_cast<std::uint8_t>(i * 37 + 11);
  r.Remarks = "line one\r\nline two";
  return r;
}

TBytes Bytes(const TCaptureRecord& r) {
  const auto a = EncodeCaptureRecord(r);
  return TBytes(a.begin(), a.end());
}

// Compares field by field, so that a failure names the field that differs.
void ExpectSameRecord(const TCaptureRecord& a, const TCaptureRecord& b) {
  EXPECT_EQ(a.SourceMode, b.SourceMode);
  EXPECT_EQ(a.TriggerText.Str(), b.TriggerText.Str());
  EXPECT_EQ(a.ClockIndex, b.ClockIndex);
  EXPECT_EQ(a.PreTriggerIndex, b.PreTriggerIndex);
  EXPECT_EQ(a.Cursor1, b.Cursor1);
  EXPECT_EQ(a.Cursor2, b.Cursor2);
  EXPECT_EQ(a.ViewFirst, b.ViewFirst);
  EXPECT_EQ(a.ViewLast, b.ViewLast);
  EXPECT_EQ(a.Samples, b.Samples);
  EXPECT_EQ(a.Remarks.Str(), b.Remarks.Str());
}

TEST(CaptureRecord, BytesSitAtTheirOffsetsLittleEndian) {
  TCaptureRecord r = Sample();
  r.SourceMode = 4;
  // The two bytes differ, so a swapped byte order would show.
  r.Cursor1 = 0x0102;
  r.ViewLast = 0x07FF;
  const TBytes b = Bytes(r);
  ASSERT_EQ(b.size(), 2329u);
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(b[1], 8);
  EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 10), "10X0HL1X");
  EXPECT_EQ(b[10], 8);
  EXPECT_EQ(b[11], 4);
  EXPECT_EQ(b[12], 0x02);
  EXPECT_EQ(b[13], 0x01);
  EXPECT_EQ(b[14], 0xFF);  // 2047
  EXPECT_EQ(b[15], 0x07);
  EXPECT_EQ(b[16], 0x00);  // 256
  EXPECT_EQ(b[17], 0x01);
  EXPECT_EQ(b[18], 0xFF);
  EXPECT_EQ(b[19], 0x07);
  for (int i = 20; i < 25; ++i) EXPECT_EQ(b[i], 0) << "reserved byte " << i;
  EXPECT_EQ(b[25], r.Samples[0]);
  EXPECT_EQ(b[25 + 2047], r.Samples[2047]);
  // The remark is stored like the trigger text, a length byte and then the characters: 8 + 2 + 8 =
  // 18. Its area starts at 2074 and has room for 255 characters, which ends the record at 2329.
  EXPECT_EQ(b[2073], 18);
  EXPECT_EQ(std::string(b.begin() + 2074, b.begin() + 2092), "line one\r\nline two");
  EXPECT_EQ(b[2092], 0);  // spare bytes
  EXPECT_EQ(b[2328], 0);
}

TEST(CaptureRecord, ParsesWhatItWritesAndIgnoresBytesAfterTheRecord) {
  const TCaptureRecord r = Sample();
  TBytes b = Bytes(r);
  TParsedRecord exact = ParseCaptureRecord(b);
  ASSERT_TRUE(exact.Record);
  ExpectSameRecord(*exact.Record, r);

  b.resize(5000, 0xEE);  // a 0xEE tail would be a bad source mode if read
  TParsedRecord longer = ParseCaptureRecord(b);
  ASSERT_TRUE(longer.Record);
  ExpectSameRecord(*longer.Record, r);
}

TEST(CaptureRecord, SpareBytesPastTheLengthsAreNotRead) {
  TBytes b = Bytes(Sample());
  // Shortens the text by its length byte alone; the other six characters stay in the record and
  // must not come back.
  b[1] = 2;  // trigger text "10"
  b[2073] = 4;
  b[2074 + 4] = 'Z';
  TParsedRecord p = ParseCaptureRecord(b);
  ASSERT_TRUE(p.Record);
  EXPECT_EQ(p.Record->TriggerText.Str(), "10");
  EXPECT_EQ(p.Record->Remarks.Str(), "line");
}

TEST(CaptureRecord, RemarkOf255CharactersTravelsWhole) {
  TCaptureRecord r = Sample();
  // The longest remark a length byte can express, filling the record to its last byte.
  const std::string remark(255, 'r');
  r.Remarks = remark;
  TParsedRecord p = ParseCaptureRecord(Bytes(r));
  ASSERT_TRUE(p.Record);
  EXPECT_EQ(p.Record->Remarks.Str(), remark);
}

// The bytes overwrite a valid record from offset at, in little-endian order for the 16-bit fields:
// 0x00, 0x08 at 12 makes cursor 1 equal to 2048, and 0xFF, 0xFF makes it -1.
struct TBadCase {
  const char* name;
  std::size_t at;
  std::vector<std::uint8_t> bytes;  // written at `at`
  TRecordError error;
};

class BadRecord : public ::testing::TestWithParam<TBadCase> {};

TEST_P(BadRecord, IsRefusedNamingTheFirstBadField) {
  TBytes b = Bytes(Sample());
  std::copy(GetParam().bytes.begin(), GetParam().bytes.end(), b.begin() + GetParam().at);
  const TParsedRecord p = ParseCaptureRecord(b);
  EXPECT_FALSE(p.Record);
  EXPECT_EQ(p.Error, GetParam().error);
}

// Most values sit just past a limit, such as 14 for a clock index of 0..13. In viewOrder both ends
// are in range, 0x0201 = 513 and 0x0200 = 512, so only their order is wrong, and the error carries
// the first one.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadRecord,
    ::testing::Values(
        TBadCase{"mode6", 0, {6}, {ERecordField::SourceMode, 6}},
        TBadCase{"mode255", 0, {255}, {ERecordField::SourceMode, 255}},
        TBadCase{"text9", 1, {9}, {ERecordField::TriggerTextLength, 9}},
        TBadCase{"clock14", 10, {14}, {ERecordField::ClockIndex, 14}},
        TBadCase{"pre8", 11, {8}, {ERecordField::PreTriggerIndex, 8}},
        TBadCase{"cursor1Negative", 12, {0xFF, 0xFF}, {ERecordField::Cursor1, -1}},
        TBadCase{"cursor1Past", 12, {0x00, 0x08}, {ERecordField::Cursor1, 2048}},
        TBadCase{"cursor2", 14, {0x00, 0x80}, {ERecordField::Cursor2, -32768}},
        TBadCase{"viewFirst", 16, {0xFF, 0xFF}, {ERecordField::ViewFirst, -1}},
        TBadCase{"viewLast", 18, {0x00, 0x10}, {ERecordField::ViewLast, 4096}},
        TBadCase{"viewOrder", 16, {0x01, 0x02, 0x00, 0x02}, {ERecordField::ViewOrder, 513}},
        // Two bad fields: the one at the lower offset is named.
        TBadCase{"modeBeforeClock", 0, {7, 8}, {ERecordField::SourceMode, 7}},
        TBadCase{"clockBeforeView",
                 10,
                 {20, 0, 0, 0, 0, 0, 0xFF, 0xFF},
                 {ERecordField::ClockIndex, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureRecord, ShortInputIsALengthError) {
  const TBytes b = Bytes(Sample());
  // Nothing, a single byte, and one byte less than a full record. The error's value is the size
  // that was given.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2328}}) {
    const TParsedRecord p = ParseCaptureRecord(std::span(b.data(), size));
    EXPECT_FALSE(p.Record) << size;
    EXPECT_EQ(p.Error, (TRecordError{ERecordField::Length, static_cast<long>(size)}));
  }
}

TEST(CaptureRecord, AOneSampleViewIsValid) {
  TCaptureRecord r = Sample();
  // First and last may be equal, even on the final sample; only a first above the last is refused.
  r.ViewFirst = r.ViewLast = 2047;
  EXPECT_TRUE(ParseCaptureRecord(Bytes(r)).Record);
}

TEST(CaptureRecord, ErrorTextsNameFieldAndValue) {
  EXPECT_EQ(DescribeRecordError({ERecordField::ClockIndex, 17}), "clock index 17 is outside 0..13");
  EXPECT_EQ(DescribeRecordError({ERecordField::Cursor2, -5}), "cursor 2 -5 is outside 0..2047");
  EXPECT_EQ(DescribeRecordError({ERecordField::ViewOrder, 9}), "view first 9 is above view last");
  EXPECT_EQ(DescribeRecordError({ERecordField::Length, 2328}),
            "the file ends after 2328 bytes; a capture file holds 2329");
}

// What loading derives, mode by mode: the list positions and trigger text the
// controls end with, and the settings fields.
struct TLoadCase {
  const char* name;
  // What the record holds; the shown fields below are what the controls end with, which can
  // differ.
  std::uint8_t mode, clock, pre;
  const char* text;
  const char* shownText;
  std::uint8_t shownClock, shownPre;
  // The trigger text is read with its last character as bit 0. An X, or a place the text doesn't
  // reach, sets the bit in both value and mask; 1 and H set it in the value only, 0 and L in
  // neither. So "10X0HL1X" gives 0xAB and 0x21, and "01" gives 0xFD and 0xFC.
  std::uint8_t value, mask;
  std::int32_t sampleTime;
  const char* unit;
};

class LoadDerives : public ::testing::TestWithParam<TLoadCase> {};

TEST_P(LoadDerives, SettingsAsTheWindowAppliesThem) {
  const TLoadCase& c = GetParam();
  TCaptureRecord r = Sample();
  r.SourceMode = c.mode;
  r.ClockIndex = c.clock;
  r.PreTriggerIndex = c.pre;
  r.TriggerText = c.text;
  const TRecordSettings shown = LoadedSettings(r);
  EXPECT_EQ(shown.TriggerText, c.shownText);
  EXPECT_EQ(shown.ClockIndex, c.shownClock);
  EXPECT_EQ(shown.PreTriggerIndex, c.shownPre);

  TAnalyzerState s;
  // A value that no case expects, so the offset must really be written, even where it comes out as
  // 0.
  s.PreTriggerOffset = 99;
  ApplyCaptureRecordToState(r, s);
  EXPECT_EQ(s.SourceMode, c.mode);
  EXPECT_EQ(s.TriggerValue, c.value);
  EXPECT_EQ(s.TriggerMask, c.mask);
  EXPECT_EQ(s.SampleTime, c.sampleTime);
  EXPECT_EQ(s.TimeUnit.Str(), c.unit);
  // Code and offset both follow from the shown position, not the stored one: position 4 gives 8 -
  // 4 = 4 and 256 * 4 = 1024. In the state case the stored 6 is shown as 0, so they become 8 and
  // 0.
  EXPECT_EQ(s.PreTriggerCode, 8 - c.shownPre);
  EXPECT_EQ(s.PreTriggerOffset, 256 * c.shownPre);
  EXPECT_EQ(s.Cursor1, r.Cursor1);
  EXPECT_EQ(s.ViewFirst, r.ViewFirst);
  EXPECT_EQ(s.ViewLast, r.ViewLast);
  EXPECT_EQ(s.Samples, r.Samples);
  EXPECT_EQ(s.Remarks.Str(), r.Remarks.Str());
}

// Modes 1, 2 and 5 end at clock position 0 with a sample time of 1 and the unit "Sp", whatever
// clock was stored. In the other modes a stored 0 moves to 3, which is 10 us. Modes 3 and 4 show
// the EXT. text but still take value and mask from the stored text, so "1111" gives mask 0xF0; in
// mode 0 a leftover EXT. text turns into eight X.
INSTANTIATE_TEST_SUITE_P(
    Modes, LoadDerives,
    ::testing::Values(
        TLoadCase{"internal", 0, 8, 4, "10X0HL1X", "10X0HL1X", 8, 4, 0xAB, 0x21, 500, "us"},
        TLoadCase{"internalMs", 0, 13, 7, "01", "01", 13, 7, 0xFD, 0xFC, 16000, "ms"},
        TLoadCase{"internalNeverExt", 0, 0, 1, "XXXXXXXX", "XXXXXXXX", 3, 1, 0xFF, 0xFF, 10, "us"},
        TLoadCase{"extTextLeftInMode0", 0, 5, 1, "  EXT.  ", "XXXXXXXX", 5, 1, 0xFF, 0xFF, 50,
                  "us"},
        TLoadCase{"extClockRising", 1, 6, 2, "1XXXXXXX", "1XXXXXXX", 0, 2, 0xFF, 0x7F, 1, "Sp"},
        TLoadCase{"extClockFalling", 2, 0, 0, "0", "0", 0, 0, 0xFE, 0xFE, 1, "Sp"},
        TLoadCase{"extTriggerRising", 3, 4, 3, "  EXT.  ", "  EXT.  ", 4, 3, 0xFF, 0xFF, 20, "us"},
        TLoadCase{"extTriggerFalling", 4, 0, 5, "  EXT.  ", "  EXT.  ", 3, 5, 0xFF, 0xFF, 10, "us"},
        TLoadCase{"extTriggerKeepsParsedWord", 4, 2, 0, "1111", "  EXT.  ", 2, 0, 0xFF, 0xF0, 5,
                  "us"},
        TLoadCase{"state", 5, 9, 6, "XX01XXXX", "XX01XXXX", 0, 0, 0xDF, 0xCF, 1, "Sp"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureRecord, SettingsOfAStateNoWindowSet) {
  TAnalyzerState s;
  s.ClockDivider = 125;
  s.ClockRange = 4;  // "  2 ms"
  // 1792 / 256 = 7, the position expected below.
  s.PreTriggerOffset = 1792;
  s.TriggerValue = 0xAB;
  s.TriggerMask = 0x21;
  TRecordSettings got = SettingsOfState(s);
  EXPECT_EQ(got.ClockIndex, 10);
  EXPECT_EQ(got.PreTriggerIndex, 7);
  // The same value and mask as "10X0HL1X" above, but H and L come back as 1 and 0, since the two
  // bytes don't keep that difference.
  EXPECT_EQ(got.TriggerText, "10X0101X");
  s.SourceMode = 3;
  EXPECT_EQ(SettingsOfState(s).TriggerText, "  EXT.  ");
  s.ClockDivider = 7;
  // No list entry fits a divider of 7 with this range, and 255 reports that.
  EXPECT_EQ(SettingsOfState(s).ClockIndex, 255);
}

}  // namespace
}  // namespace ruva::analyzer::files
