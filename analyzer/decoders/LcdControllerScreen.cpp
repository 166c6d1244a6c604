/*
 * Turns the state of a replayed controller into a grid of cells, and that grid into UTF-8 text.
 * Each row gets a DDRAM start address, the controller adds column and display shift to it, and the
 * cell takes the code stored there. The text path builds on the grid, so both share the same size
 * check and the same dark rows.
 */
#include <charconv>
#include <system_error>

#include "analyzer/decoders/LcdController.h"

namespace ruva::analyzer::decoders {

namespace {

constexpr int kLine2 = 0x40;

std::string CellText(std::uint8_t code) {
  if (code == 92) return "\xC2\xA5";       // yen sign
  if (code == 126) return "\xE2\x86\x92";  // right arrow
  if (code == 127) return "\xE2\x86\x90";  // left arrow
  // Code 92 lies inside this range, so its own test has to come first.
  if (code >= 32 && code <= 125) return std::string(1, static_cast<char>(code));
  return "?";
}

std::optional<int> Number(std::string_view text) {
  int v = 0;
  const auto* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, v);
  // A number followed by other characters is refused, so "16x2x" fails on its row part "2x".
  if (ec != std::errc{} || p != end || text.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<TLcdGeometry> ParseLcdGeometry(std::string_view text) {
  const auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto columns = Number(text.substr(0, x));
  const auto rows = Number(text.substr(x + 1));
  if (!columns || !rows) return std::nullopt;
  for (const TLcdGeometry& g : kLcdGeometries)
    if (g.columns == *columns && g.rows == *rows) return g;
  return std::nullopt;
}

std::string LcdGeometryName(TLcdGeometry g) {
  return std::to_string(g.columns) + "x" + std::to_string(g.rows);
}

int LcdRowStart(TLcdGeometry g, int row) {
  const int line = row % 2 == 0 ? 0 : kLine2;
  // With 20x4, row 2 starts at 0x14 and row 3 at 0x54.
  return row < 2 ? line : line + g.columns;
}

TLcdScreen LcdScreenOf(const TLcdController& c, TLcdGeometry g) {
  TLcdScreen screen;
  // Runs before the reserve, where a negative product would become a huge size.
  if (g.columns < 1 || g.columns > kLcdLineLength1 || g.rows < 1 || g.rows > 4) g = {0, 0};
  screen.geometry = g;
  screen.displayOn = c.DisplayOn();
  screen.cursorOn = c.CursorOn();
  screen.blinkOn = c.BlinkOn();
  screen.cells.reserve(static_cast<std::size_t>(g.columns * g.rows));
  const bool ddram = c.Ram() == TLcdController::ERam::Ddram;
  for (int row = 0; row < g.rows; ++row) {
    const int start = LcdRowStart(g, row);
    const bool driven = c.TwoLines() || start < kLine2;
    for (int column = 0; column < g.columns; ++column) {
      TLcdCell cell;
      const int address = c.VisibleAddress(start, column);
      cell.address = static_cast<std::uint8_t>(address);
      cell.code = c.Ddram(address);
      cell.driven = driven;
      // In 1-line mode a row from 0x40 wraps at column 16 to address 0 when unshifted; testing
      // driven avoids a second cursor there.
      cell.cursor = driven && ddram && address == c.Address();
      screen.cells.push_back(cell);
    }
  }
  return screen;
}

std::vector<std::string> ScreenText(const TLcdController& c, TLcdGeometry g) {
  const TLcdScreen screen = LcdScreenOf(c, g);
  std::vector<std::string> rows;
  // Loops over the screen's geometry, not g, because a refused size leaves no cells to index.
  for (int row = 0; row < screen.geometry.rows; ++row) {
    std::string text;
    for (int column = 0; column < screen.geometry.columns; ++column) {
      const TLcdCell& cell = screen.At(row, column);
      text += cell.driven ? CellText(cell.code) : " ";
    }
    rows.push_back(std::move(text));
  }
  return rows;
}

std::vector<std::string> ScreenText(const TAnalyzerState& s, TLcdGeometry g) {
  return ScreenText(ReplayLcd(s).controller, g);
}

}  // namespace ruva::analyzer::decoders
