#include "analyzer/decoders/LcdController.h"

#include <algorithm>

namespace ruva::analyzer::decoders {

namespace {

// ---- Instruction bits ------------------------------------------------------
//   1 A A A A A A A   set DDRAM address
//   0 1 A A A A A A   set CGRAM address
//   0 0 1 DL N F - -  function set: 8-bit, 2 lines, 5x10 dots
//   0 0 0 1 SC RL - -  shift: display (else cursor), to the right
//   0 0 0 0 1 D C B   display on, cursor on, blink on
//   0 0 0 0 0 1 ID S  entry mode: increment, shift the display
//   0 0 0 0 0 0 1 -   return home
//   0 0 0 0 0 0 0 1   clear display
constexpr std::uint8_t kSetDdram = 0x80;
constexpr std::uint8_t kSetCgram = 0x40;
constexpr std::uint8_t kFunctionSet = 0x20;
constexpr std::uint8_t kShift = 0x10;
constexpr std::uint8_t kDisplayControl = 0x08;
constexpr std::uint8_t kEntryMode = 0x04;
constexpr std::uint8_t kHome = 0x02;
constexpr std::uint8_t kClear = 0x01;

constexpr int kLine2 = 0x40;  // DDRAM address of the second line in 2-line mode

bool Has(std::uint8_t byte, std::uint8_t bit) { return (byte & bit) != 0; }

int Mod(int v, int m) { return ((v % m) + m) % m; }

// The start of the initialisation: a function set to 8 bits, the nibble 3 on
// the control register, then another one or the function set to 4 bits (2).
// Whatever mode the controller was in, from here on it follows the bus.
bool StartsWithInitialisation(const std::vector<TLcdStrobe>& strobes) {
  int seen = 0;
  for (const TLcdStrobe& s : strobes) {
    if (s.data || s.read) continue;
    if (seen == 0 && s.nibble != 0x3) return false;
    if (seen == 1) return s.nibble == 0x3 || s.nibble == 0x2;
    ++seen;
  }
  return false;
}

}  // namespace

TLcdController TLcdController::MidStream() {
  TLcdController c;
  c.m_interface = EInterface::Bits4High;
  c.m_twoLines = true;
  c.m_displayOn = true;
  return c;
}

void TLcdController::Strobe(const TLcdStrobe& strobe) {
  switch (m_interface) {
    case EInterface::Bits8:
      // D3..D0 are not wired to the capture: they read as 0.
      Execute(strobe.data, strobe.read, static_cast<std::uint8_t>(strobe.nibble << 4));
      return;
    case EInterface::Bits4High:
      m_highNibble = strobe.nibble & 0x0F;
      m_interface = EInterface::Bits4Low;
      return;
    case EInterface::Bits4Low:
      m_interface = EInterface::Bits4High;
      Execute(strobe.data, strobe.read,
              static_cast<std::uint8_t>((m_highNibble << 4) | (strobe.nibble & 0x0F)));
      return;
  }
}

void TLcdController::Execute(bool data, bool read, std::uint8_t byte) {
  if (read) {
    // A busy-flag read leaves everything; a data read moves the counter on.
    if (data) MoveAddress(m_increment);
    return;
  }
  if (data)
    WriteData(byte);
  else
    Command(byte);
}

void TLcdController::Command(std::uint8_t byte) {
  if (Has(byte, kSetDdram)) {
    m_ram = ERam::Ddram;
    m_address = Folded(byte & 0x7F);
  } else if (Has(byte, kSetCgram)) {
    m_ram = ERam::Cgram;
    m_address = byte & 0x3F;
  } else if (Has(byte, kFunctionSet)) {
    const bool eightBit = Has(byte, 0x10);
    // The nibble phase starts afresh either way: a 4-bit byte just ended.
    m_interface = eightBit ? EInterface::Bits8 : EInterface::Bits4High;
    m_twoLines = Has(byte, 0x08);
    m_font5x10 = Has(byte, 0x04);
    if (m_ram == ERam::Ddram) m_address = Folded(m_address);
  } else if (Has(byte, kShift)) {
    const bool right = Has(byte, 0x04);
    if (Has(byte, 0x08))
      ShiftDisplay(!right);
    else
      MoveAddress(right);
  } else if (Has(byte, kDisplayControl)) {
    m_displayOn = Has(byte, 0x04);
    m_cursorOn = Has(byte, 0x02);
    m_blinkOn = Has(byte, 0x01);
  } else if (Has(byte, kEntryMode)) {
    m_increment = Has(byte, 0x02);
    m_entryShift = Has(byte, 0x01);
  } else if (Has(byte, kHome)) {
    m_ram = ERam::Ddram;
    m_address = 0;
    m_shift = 0;
  } else if (Has(byte, kClear)) {
    m_ddram.fill(0x20);
    m_ram = ERam::Ddram;
    m_address = 0;
    m_shift = 0;
    m_increment = true;  // clear sets increment; the entry shift stays
  }
}

void TLcdController::WriteData(std::uint8_t byte) {
  if (m_ram == ERam::Cgram) {
    m_cgram[m_address] = byte & 0x1F;
    MoveAddress(m_increment);
    return;
  }
  m_ddram[m_address] = byte;
  MoveAddress(m_increment);
  // With entry shift the text stays put under a cursor that stands still.
  if (m_entryShift) ShiftDisplay(m_increment);
}

void TLcdController::MoveAddress(bool up) {
  const int step = up ? 1 : -1;
  if (m_ram == ERam::Cgram) {
    m_address = static_cast<std::uint8_t>(Mod(m_address + step, kLcdCgramSize));
    return;
  }
  if (!m_twoLines) {
    m_address = static_cast<std::uint8_t>(Mod(m_address + step, kLcdLineLength1));
    return;
  }
  // Two lines of 40 in a ring: 0x27 goes on to 0x40, 0x67 to 0x00.
  const int index = (m_address >= kLine2 ? kLcdLineLength2 : 0) + (m_address & 0x3F);
  const int next = Mod(index + step, 2 * kLcdLineLength2);
  m_address =
      static_cast<std::uint8_t>(next >= kLcdLineLength2 ? kLine2 + next - kLcdLineLength2 : next);
}

void TLcdController::ShiftDisplay(bool left) {
  m_shift = Mod(m_shift + (left ? 1 : -1), kLcdLineLength1);
}

std::uint8_t TLcdController::Folded(int address) const {
  address &= 0x7F;
  if (!m_twoLines) return static_cast<std::uint8_t>(address % kLcdLineLength1);
  // The display RAM is one store of 80 characters, 0x00..0x27 then
  // 0x40..0x67: an address past the end of a line runs on into the next one,
  // as the address counter does, so 0x28..0x3F are the start of line 2 and
  // 0x68..0x7F the start of line 1.
  if (address < kLine2)
    return static_cast<std::uint8_t>(
        address < kLcdLineLength2 ? address : kLine2 + address - kLcdLineLength2);
  const int offset = address - kLine2;
  return static_cast<std::uint8_t>(offset < kLcdLineLength2 ? address : offset - kLcdLineLength2);
}

int TLcdController::VisibleAddress(int lineStart, int column) const {
  if (!m_twoLines) return Mod(lineStart + column + m_shift, kLcdLineLength1);
  // Each line shifts within its own 40 characters.
  const int base = lineStart & kLine2;
  return base + Mod((lineStart & 0x3F) + column + m_shift, kLcdLineLength2);
}

TLcdReplay ReplayLcd(const std::vector<TLcdStrobe>& strobes) {
  TLcdReplay replay;
  const bool initialised = StartsWithInitialisation(strobes);
  const bool linesMove = std::any_of(strobes.begin(), strobes.end(), [&](const TLcdStrobe& s) {
    return s.nibble != strobes.front().nibble;
  });
  replay.traffic = initialised || linesMove;
  replay.midStream = replay.traffic && !initialised;
  if (replay.midStream) replay.controller = TLcdController::MidStream();
  if (replay.traffic)
    for (const TLcdStrobe& s : strobes) replay.controller.Strobe(s);
  replay.strobes = static_cast<int>(strobes.size());
  if (!strobes.empty()) {
    replay.firstSample = strobes.front().sample;
    replay.lastSample = strobes.back().sample;
  }
  return replay;
}

TLcdReplay ReplayLcd(const TAnalyzerState& s) {
  TLcdReplay replay = ReplayLcd(DecodeLcd(s));
  const auto clamp = [](int v) { return std::clamp(v, 0, kSampleCount - 1); };
  replay.rangeFirst = clamp(std::min<int>(s.Cursor1, s.Cursor2));
  replay.rangeLast = clamp(std::max<int>(s.Cursor1, s.Cursor2));
  return replay;
}

}  // namespace ruva::analyzer::decoders
