// The trigger-word parser on any text: every don't-care bit is also a value
// bit, the word the encoding stands for encodes back to the same encoding, and
// only the first eight characters matter.
#include <cstdint>
#include <string>

#include "analyzer/acquisition/SettingsTables.h"
#include "tests/fuzz/FuzzBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ruva::fuzz::TFuzzBytes in(data, size);
  const std::string text(in.Rest());
  const auto enc = ruva::analyzer::EncodeTriggerWord(text);
  RUVA_FUZZ_CHECK((enc.value & enc.mask) == enc.mask);

  const std::string word = ruva::analyzer::TriggerWordText(enc);
  RUVA_FUZZ_CHECK(word.size() == 8);
  RUVA_FUZZ_CHECK(word.find_first_not_of("01X") == std::string::npos);
  RUVA_FUZZ_CHECK(ruva::analyzer::EncodeTriggerWord(word) == enc);
  if (text.size() > 8) RUVA_FUZZ_CHECK(ruva::analyzer::EncodeTriggerWord(text.substr(0, 8)) == enc);
  return 0;
}
