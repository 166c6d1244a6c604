// The I2C and the LCD analyzers, and the LCD controller replay behind the
// LCD screen, on random samples, cursors, source modes and screen sizes.
// Events and strobes lie between the cursors (one sample past the higher one
// at most, never past the buffer) and in bus order; the reports keep their
// frame of header and "* END" lines.
#include <algorithm>
#include <cstdint>
#include <string>

#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdController.h"
#include "analyzer/decoders/LcdDecoder.h"
#include "tests/fuzz/FuzzBytes.h"

using namespace ruva::analyzer::decoders;
using ruva::analyzer::kSampleCount;

namespace {

void CheckFrame(const std::vector<std::string>& lines, bool equalCursors) {
  RUVA_FUZZ_CHECK(lines.size() >= 3);
  RUVA_FUZZ_CHECK(lines[0].rfind("* ", 0) == 0 && lines[1].rfind("* ", 0) == 0 && lines[2].empty());
  if (equalCursors) {
    RUVA_FUZZ_CHECK(lines.size() == 3);
  } else {
    RUVA_FUZZ_CHECK(lines.size() >= 5 && lines.back() == "* END" &&
                    lines[lines.size() - 2].empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ruva::fuzz::TFuzzBytes in(data, size);
  ruva::analyzer::TAnalyzerState s;
  s.SourceMode = in.Byte() % 6;
  s.Cursor1 = static_cast<std::int16_t>(in.Word() % kSampleCount);
  s.Cursor2 = static_cast<std::int16_t>(in.Word() % kSampleCount);
  s.ViewLast = kSampleCount - 1;
  s.SampleTime = 1 + in.Byte();
  // Sample-count units with an external clock, microseconds otherwise.
  static const ruva::analyzer::TShortString<2> kSp("Sp"), kUs("us");
  s.TimeUnit = s.SourceMode == 1 || s.SourceMode == 2 ? kSp : kUs;
  // The rest fills the buffer, repeated, so short inputs still make long traffic.
  const TLcdGeometry geometry{in.Byte() % 90, in.Byte() % 6};
  const auto pattern = in.Rest();
  for (std::size_t i = 0; i < kSampleCount && !pattern.empty(); ++i)
    s.Samples[i] = static_cast<std::uint8_t>(pattern[i % pattern.size()]);

  const int lo = std::min(s.Cursor1, s.Cursor2), hi = std::max(s.Cursor1, s.Cursor2);
  const bool equal = lo == hi;
  const int last = std::min(hi + 1, kSampleCount - 1);

  const auto events = DecodeI2c(s);
  RUVA_FUZZ_CHECK(!equal || events.empty());
  int previous = lo;
  for (const auto& e : events) {
    if (e.kind != EI2cEvent::Byte) {
      RUVA_FUZZ_CHECK(e.sample >= lo && e.sample <= last && e.sample >= previous);
      previous = e.sample;
      if (e.kind != EI2cEvent::Restart) RUVA_FUZZ_CHECK(e.count >= 1);
    } else {
      RUVA_FUZZ_CHECK(e.frame >= 0);
    }
    RUVA_FUZZ_CHECK(!I2cEventLine(s, e).empty());
  }
  CheckFrame(I2cReportLines(s), equal);

  const auto strobes = DecodeLcd(s);
  RUVA_FUZZ_CHECK(!equal || strobes.empty());
  previous = lo - 1;
  for (const auto& st : strobes) {
    RUVA_FUZZ_CHECK(st.sample >= lo && st.sample <= last && st.sample > previous);
    previous = st.sample;
    RUVA_FUZZ_CHECK(st.nibble <= 15 && st.byte >= -1 && st.byte <= 255);
    RUVA_FUZZ_CHECK(st.byte == -1 || st.data);
    RUVA_FUZZ_CHECK(!LcdStrobeLine(st).empty());
  }
  CheckFrame(LcdReportLines(s), equal);

  const TLcdReplay replay = ReplayLcd(s);
  RUVA_FUZZ_CHECK(replay.strobes == static_cast<int>(strobes.size()));
  const bool usable =
      geometry.columns >= 1 && geometry.columns <= 80 && geometry.rows >= 1 && geometry.rows <= 4;
  const TLcdScreen screen = LcdScreenOf(replay.controller, geometry);
  RUVA_FUZZ_CHECK(screen.cells.size() ==
                  (usable ? static_cast<std::size_t>(geometry.columns * geometry.rows) : 0u));
  for (const auto& g : kLcdGeometries) {
    const auto rows = ScreenText(replay.controller, g);
    RUVA_FUZZ_CHECK(rows.size() == static_cast<std::size_t>(g.rows));
  }
  for (const auto& cell : screen.cells) LcdGlyph(replay.controller, cell.code);
  return 0;
}
