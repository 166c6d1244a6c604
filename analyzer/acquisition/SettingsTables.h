#pragma once
// The capture settings as numbers: trigger word encoding, the sample clock and
// pre-trigger lists.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "analyzer/acquisition/AnalyzerState.h"
#include "link/WireContract.h"

namespace ruva::analyzer {

struct TTriggerEncoding {
  std::uint8_t value = 0;  // bit set for "1"/"H" and for "X"
  std::uint8_t mask = 0;   // bit set for "X" (don't care)
  bool operator==(const TTriggerEncoding&) const = default;
};

// The word's first character is CH 7. A word shorter than 8 is padded with "X"
// on the left; any character but 0, 1, H, L, X (lower case included) counts as
// "X"; characters after the eighth are ignored.
TTriggerEncoding EncodeTriggerWord(std::string_view text);

// The word that an encoding stands for: "X", "1" or "0" per channel, CH 7 first.
std::string TriggerWordText(TTriggerEncoding enc);

// What the trigger field shows in the external-trigger modes.
inline constexpr std::string_view kExtTriggerText = "  EXT.  ";
inline constexpr std::string_view kAllDontCare = "XXXXXXXX";

struct TClockRow {
  std::string_view text;  // 6 characters, as the list shows it
  std::uint8_t divider;
  std::uint8_t range;
  std::int32_t sampleTimeUs;
  std::string_view unit;
};

inline constexpr std::array<TClockRow, 14> kClockTable{{
    {" EXT. ", 0, 0, 1, "Sp"},
    {"  2 us", 4, 2, 2, "us"},
    {"  5 us", 10, 2, 5, "us"},
    {" 10 us", 20, 2, 10, "us"},
    {" 20 us", 40, 2, 20, "us"},
    {" 50 us", 100, 2, 50, "us"},
    {"100 us", 200, 2, 100, "us"},
    {"200 us", 50, 3, 200, "us"},
    {"500 us", 125, 3, 500, "us"},
    {"  1 ms", 250, 3, 1000, "ms"},
    {"  2 ms", 125, 4, 2000, "ms"},
    {"  4 ms", 250, 4, 4000, "ms"},
    {"  8 ms", 125, 5, 8000, "ms"},
    {" 16 ms", 250, 5, 16000, "ms"},
}};
inline constexpr std::uint8_t kExtClockIndex = 0;
inline constexpr std::uint8_t kDefaultInternalClockIndex = 3;  // " 10 us"

// Sample period step of each internal clock range, in nanoseconds (index = range).
inline constexpr const auto& kClockRangeStepNs = ruva::link::kClockRangeStepNs;

inline constexpr std::array<std::string_view, 8> kPreTriggerTexts{
    " 0,0 %", "12,5 %", "25,0 %", "37,5 %", "50,0 %", "62,5 %", "75,0 %", "87,5 %"};
inline constexpr int kPreTriggerBlock = 256;  // samples per eighth of the buffer

// The state fields that a list position stands for, as choosing it, loading a
// file and ruva-cli set them. A clock position above 13 changes nothing; a
// pre-trigger position sets PreTriggerCode to (8 - position) mod 256 and,
// while that is 1..8, PreTriggerOffset.
void ApplyClockRow(TAnalyzerState& s, std::uint8_t position);
void ApplyPreTriggerPosition(TAnalyzerState& s, std::uint8_t position);

}  // namespace ruva::analyzer
