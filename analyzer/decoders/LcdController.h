#pragma once
// A model of the character display controller that the LCD 4-bit analyzer
// reads, fed with the strobes of the bus between the cursors, and the screen
// it would show on the common module sizes.
//
// The controller:
//   - starts in its power-on state: 8-bit interface, 1 line, 5x8 dots,
//     display off, increment without shift, DDRAM all blanks (0x20), CGRAM 0;
//   - on an 8-bit interface takes every write strobe as one byte with D7..D4
//     from the bus and D3..D0 as 0 (they are not wired), so the usual
//     3, 3, 3, 2 nibble initialisation lands in 4-bit mode;
//   - on a 4-bit interface pairs strobes into bytes, high nibble first, reads
//     and writes, control and data alike (the controller has one nibble
//     phase); a function set with DL = 1 returns it to 8 bits;
//   - executes clear, home, entry mode, display on/off (cursor, blink), cursor
//     and display shift, function set (lines, font), CGRAM and DDRAM address;
//     data writes go to the RAM that the last address command chose and move
//     the address counter (and the display, with entry shift on);
//   - a data read moves the address counter as a write does, without shift;
//     a busy-flag read changes nothing.
// DDRAM addresses: 1-line mode 0x00..0x4F as one line of 80; 2-line mode
// 0x00..0x27 and 0x40..0x67 as two lines of 40, each wrapping into the next.
// The 80 characters are one store in either mode: a DDRAM address the mode
// does not have runs on past the end of its line as the address counter
// does, so in 2-line mode 0x28..0x3F land at the start of line 2 (0x40..0x57)
// and 0x68..0x7F at the start of line 1 (0x00..0x17); in 1-line mode
// 0x50..0x7F land at 0x00..0x2F.
//
// A range that does not begin with an initialisation (its first control
// write a nibble 3, the next one a 3 or a 2; data strobes before it are
// replayed as stray writes) started in the middle of the traffic: the
// controller is then taken as already set up, 4-bit interface with the first
// strobe as a high nibble, 2 lines, display on, cursor off, and the replay
// says so (TLcdReplay::midStream).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/decoders/LcdDecoder.h"

namespace ruva::analyzer::decoders {

inline constexpr int kLcdDdramSize = 128;  // by 7-bit address; 80 of them exist
inline constexpr int kLcdCgramSize = 64;   // 8 characters x 8 rows, 5 bits used
inline constexpr int kLcdLineLength2 = 40;
inline constexpr int kLcdLineLength1 = 80;

class TLcdController {
 public:
  enum class EInterface : std::uint8_t { Bits8, Bits4High, Bits4Low };  // next strobe
  enum class ERam : std::uint8_t { Ddram, Cgram };

  TLcdController() = default;  // the power-on state

  // Set up as a range that starts mid-stream assumes (see above).
  static TLcdController MidStream();

  // One E strobe on the bus.
  void Strobe(const TLcdStrobe& strobe);
  // One whole byte as the controller executes it (a test of the model, and
  // the 8-bit path).
  void Execute(bool data, bool read, std::uint8_t byte);

  EInterface Interface() const { return m_interface; }
  bool FourBit() const { return m_interface != EInterface::Bits8; }
  bool TwoLines() const { return m_twoLines; }
  // The 5x10 font exists in 1-line mode only; two lines always use 5x8.
  bool Font5x10() const { return m_font5x10 && !m_twoLines; }
  bool DisplayOn() const { return m_displayOn; }
  bool CursorOn() const { return m_cursorOn; }
  bool BlinkOn() const { return m_blinkOn; }
  bool Increment() const { return m_increment; }
  bool EntryShift() const { return m_entryShift; }
  ERam Ram() const { return m_ram; }
  // DDRAM: a 7-bit address; CGRAM: 0..63.
  std::uint8_t Address() const { return m_address; }
  // How far the display is shifted left, 0..79 (taken modulo the line length).
  int Shift() const { return m_shift; }
  std::uint8_t Ddram(int address) const {
    return m_ddram[static_cast<std::size_t>(address & 0x7F)];
  }
  std::uint8_t Cgram(int address) const {
    return m_cgram[static_cast<std::size_t>(address & 0x3F)];
  }

  // The DDRAM address that shows in column `column` of the display line that
  // starts at address `lineStart` (0x00, 0x40, 0x14, 0x54, ...), with the shift.
  int VisibleAddress(int lineStart, int column) const;

 private:
  void Command(std::uint8_t byte);
  void WriteData(std::uint8_t byte);
  void MoveAddress(bool up);
  void ShiftDisplay(bool left);
  std::uint8_t Folded(int address) const;

  EInterface m_interface = EInterface::Bits8;
  std::uint8_t m_highNibble = 0;  // 4-bit interface: the first half of a byte
  bool m_twoLines = false;
  bool m_font5x10 = false;
  bool m_displayOn = false;
  bool m_cursorOn = false;
  bool m_blinkOn = false;
  bool m_increment = true;
  bool m_entryShift = false;
  ERam m_ram = ERam::Ddram;
  std::uint8_t m_address = 0;
  int m_shift = 0;
  std::array<std::uint8_t, kLcdDdramSize> m_ddram = Blanks();
  std::array<std::uint8_t, kLcdCgramSize> m_cgram{};

  static std::array<std::uint8_t, kLcdDdramSize> Blanks() {
    std::array<std::uint8_t, kLcdDdramSize> a{};
    a.fill(0x20);
    return a;
  }
};

// What replaying a range left.
struct TLcdReplay {
  TLcdController controller;
  bool midStream = false;  // no initialisation at the start: 4-bit assumed
  int strobes = 0;         // strobes replayed
  int firstSample = -1;    // sample of the first and the last strobe, -1 if none
  int lastSample = -1;
  int rangeFirst = -1;  // replayed from the cursors: the lower and the higher
  int rangeLast = -1;   // cursor (clamped into the buffer); -1 otherwise
  // The strobes look like a display bus: an initialisation, or data lines
  // that change from strobe to strobe. Without it (no strobe, or a clock of
  // another bus on E with D4..D7 standing still) nothing is replayed and the
  // controller stays as it powers up.
  bool traffic = false;
};

// The strobes in order, from the power-on state or, without an initialisation
// at their start, from TLcdController::MidStream().
TLcdReplay ReplayLcd(const std::vector<TLcdStrobe>& strobes);
// The strobes between the cursors, read as the LCD analyzer reads them.
TLcdReplay ReplayLcd(const TAnalyzerState& s);

// ---- The screen ------------------------------------------------------------

struct TLcdGeometry {
  int columns = 16;
  int rows = 2;
  bool operator==(const TLcdGeometry&) const = default;
};

// 8x1, 16x1, 16x2 (the default), 16x4, 20x2, 20x4, 40x2.
inline constexpr TLcdGeometry kLcdGeometries[] = {{8, 1},  {16, 1}, {16, 2}, {16, 4},
                                                  {20, 2}, {20, 4}, {40, 2}};
inline constexpr TLcdGeometry kLcdDefaultGeometry{16, 2};

// "16x2" (or "16X2") names one of kLcdGeometries; anything else: nullopt.
std::optional<TLcdGeometry> ParseLcdGeometry(std::string_view text);
std::string LcdGeometryName(TLcdGeometry g);  // "16x2"

// DDRAM address of the first character of each row: 0x00, 0x40, then for
// four rows columns and 0x40 + columns (the third and fourth rows continue
// the first two lines). With the controller in 1-line mode, rows that start
// at 0x40 or above are not driven and stay dark.
int LcdRowStart(TLcdGeometry g, int row);

struct TLcdCell {
  std::uint8_t code = 0x20;  // the character code that the cell shows
  std::uint8_t address = 0;  // its DDRAM address
  bool driven = true;        // false: a second-line row while the controller runs 1 line
  bool cursor = false;       // the address counter is here (DDRAM selected)
};

struct TLcdScreen {
  TLcdGeometry geometry;
  bool displayOn = false;
  bool cursorOn = false;        // underline at the cursor cell
  bool blinkOn = false;         // the cursor cell blinks
  std::vector<TLcdCell> cells;  // row by row, rows x columns
  const TLcdCell& At(int row, int column) const {
    return cells[static_cast<std::size_t>(row * geometry.columns + column)];
  }
};

// g is one of kLcdGeometries; any size of 1..80 columns and 1..4 rows works
// as well. Any other size gives a screen of 0 x 0 cells.
TLcdScreen LcdScreenOf(const TLcdController& c, TLcdGeometry g);

// The screen as text, one string per row, one character per cell (UTF-8):
// codes 32..125 as ASCII except 92 as "¥", 126 as "→", 127 as "←"; CGRAM
// codes (0..15) and codes outside the character set as "?". A row that is not
// driven is blank. A display that is off still gives the text in its RAM,
// which shows as soon as it is switched on (callers say that it is off).
std::vector<std::string> ScreenText(const TLcdController& c, TLcdGeometry g);
std::vector<std::string> ScreenText(const TAnalyzerState& s, TLcdGeometry g = kLcdDefaultGeometry);

// ---- The character patterns ------------------------------------------------

// Eight rows of five dots, bit 4 the leftmost dot, row 0 the top.
using TLcdGlyph = std::array<std::uint8_t, 8>;

// The built-in pattern of codes 32..127; nullopt for every other code.
std::optional<TLcdGlyph> LcdRomGlyph(std::uint8_t code);
// What the cell shows for a code: CGRAM characters for 0..15 (code & 7), the
// built-in pattern for 32..127, nullopt otherwise.
std::optional<TLcdGlyph> LcdGlyph(const TLcdController& c, std::uint8_t code);

}  // namespace ruva::analyzer::decoders
