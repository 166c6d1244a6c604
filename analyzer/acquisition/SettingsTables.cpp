/*
 * Turns trigger words and list positions into the numbers the state holds, and an encoding back
 * into a word.
 */
#include "analyzer/acquisition/SettingsTables.h"

namespace ruva::analyzer {

TTriggerEncoding EncodeTriggerWord(std::string_view text) {
  std::string word(text.substr(0, 255));
  // "1X0" becomes "XXXXX1X0": value 0xFE, mask 0xFA.
  if (word.size() < 8) word.insert(0, 8 - word.size(), 'X');
  TTriggerEncoding enc;
  unsigned bit = 0x80;
  for (char c : word) {
    if (bit == 0) break;
    switch (c) {
      case '1':
      case 'H':
        enc.value |= bit;
        break;
      case '0':
      case 'L':
        break;
      default:  // "X" and everything else: don't care
        enc.value |= bit;
        enc.mask |= bit;
        break;
    }
    bit >>= 1;
  }
  return enc;
}

void ApplyClockRow(TAnalyzerState& s, std::uint8_t position) {
  if (position >= kClockTable.size()) return;
  const TClockRow& row = kClockTable[position];
  s.ClockDivider = row.divider;
  s.ClockRange = row.range;
  s.SampleTime = row.sampleTimeUs;
  s.TimeUnit = row.unit;
}

void ApplyPreTriggerPosition(TAnalyzerState& s, std::uint8_t position) {
  // Position 3 gives code 5 and offset 768; position 255 wraps to code 9, so the old offset stays.
  s.PreTriggerCode = static_cast<std::uint8_t>(8 - position);
  if (s.PreTriggerCode >= 1 && s.PreTriggerCode <= 8)
    s.PreTriggerOffset = static_cast<std::int16_t>(kPreTriggerBlock * position);
}

std::string TriggerWordText(TTriggerEncoding enc) {
  std::string text;
  // The mask is tested first because a don't care bit is set in value too and would read as "1".
  for (unsigned bit = 0x80; bit != 0; bit >>= 1)
    text += (enc.mask & bit) ? 'X' : (enc.value & bit) ? '1' : '0';
  return text;
}

}  // namespace ruva::analyzer
