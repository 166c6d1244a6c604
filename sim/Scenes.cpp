#include "sim/Scenes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ruva::sim {
namespace {

// ---- I2C ------------------------------------------------------------------

constexpr std::size_t kI2cCycleQuanta = kI2cCycleNs / kI2cQuantumNs;  // 560
constexpr std::size_t kI2cGapQuanta = 16;                             // 400 µs

// Writes SCL/SDA levels quantum by quantum. A bit is four quanta: SCL low with
// the old SDA, SCL low with the new SDA, then SCL high twice.
class TI2cWriter {
 public:
  explicit TI2cWriter(std::vector<std::uint8_t>& lines) : m_lines(lines) {}

  void Idle(std::size_t quanta) { Put(1, 1, quanta); }

  // From idle: SDA falls while SCL is high.
  void Start() {
    Put(1, 1, 2);
    Put(1, 0, 2);
  }
  // From inside a message: SDA high during SCL low, then SDA falls while SCL is high.
  void RepeatedStart() {
    Put(0, m_sda, 1);
    Put(0, 1, 1);
    Put(1, 1, 2);
    Put(1, 0, 2);
  }
  void Bit(bool b) {
    Put(0, m_sda, 1);
    Put(0, b, 1);
    Put(1, b, 2);
  }
  // Eight data bits, MSB first, then the acknowledge bit (0 = ACK).
  void Frame(std::uint8_t byte, bool nack) {
    for (int i = 7; i >= 0; --i) Bit((byte >> i) & 1);
    Bit(nack);
  }
  // SDA rises while SCL is high; both lines then stay high until the next START.
  void Stop() {
    Put(0, m_sda, 1);
    Put(0, 0, 1);
    Put(1, 0, 2);
    Put(1, 1, 2);
  }

 private:
  void Put(bool scl, bool sda, std::size_t quanta) {
    m_sda = sda;
    for (std::size_t i = 0; i < quanta; ++i)
      m_lines.push_back(static_cast<std::uint8_t>((scl ? 1 : 0) | (sda ? 2 : 0)));
  }

  std::vector<std::uint8_t>& m_lines;
  bool m_sda = true;
};

std::vector<std::uint8_t> I2cCycle(int cycle, bool addressNacked) {
  std::vector<std::uint8_t> lines;
  TI2cWriter bus(lines);
  const auto value = static_cast<std::uint8_t>('0' + cycle);
  constexpr bool kAck = false;
  constexpr bool kNack = true;

  bus.Idle(kI2cGapQuanta);
  // Write two bytes to register 0x10 of the device at 0x50.
  bus.Start();
  if (addressNacked) {
    bus.Frame(0xA0, kNack);  // the device is busy: the master gives up
  } else {
    bus.Frame(0xA0, kAck);
    bus.Frame(0x10, kAck);
    bus.Frame(value, kAck);
    bus.Frame(0x55, kAck);
  }
  bus.Stop();
  bus.Idle(kI2cGapQuanta);
  // Read them back: set the register, repeated START, read three bytes, the
  // master NACKs the last one.
  bus.Start();
  bus.Frame(0xA0, kAck);
  bus.Frame(0x10, kAck);
  bus.RepeatedStart();
  bus.Frame(0xA1, kAck);
  bus.Frame(value, kAck);
  bus.Frame(0x55, kAck);
  bus.Frame(0xC3, kNack);
  bus.Stop();
  bus.Idle(kI2cGapQuanta);
  // Nobody answers at 0x48.
  bus.Start();
  bus.Frame(0x90, kNack);
  bus.Stop();
  if (lines.size() < kI2cCycleQuanta) bus.Idle(kI2cCycleQuanta - lines.size());
  lines.resize(kI2cCycleQuanta);
  return lines;
}

// The other channels of the I2C scene, by quantum index within the scene.
std::uint8_t I2cExtras(std::size_t q) {
  const bool square = (q / 20) % 2;                 // 500 µs halves: 1 kHz
  const std::size_t duty = 5 * (1 + (q / 40) % 7);  // 5..35 of 40 quanta
  const bool pwm = (q % 40) < duty;
  const auto counter = static_cast<std::uint8_t>((q / 35) & 0x0F);  // every 875 µs
  return static_cast<std::uint8_t>((square ? 0x04 : 0) | (pwm ? 0x08 : 0) | (counter << 4));
}

// ---- LCD ------------------------------------------------------------------

constexpr std::size_t kLcdCycleQuanta = kLcdCycleNs / kLcdQuantumNs;  // 1050

class TLcdWriter {
 public:
  explicit TLcdWriter(std::vector<std::uint8_t>& lines) : m_lines(lines) {}

  void Wait(std::size_t quanta) { Put(m_bus, quanta); }

  // One E strobe: lines set up 2 quanta before E rises, E high 4 quanta, held
  // 2 quanta after E falls.
  void Nibble(bool rs, bool read, std::uint8_t nibble) {
    m_bus = static_cast<std::uint8_t>((rs ? 0x02 : 0) | (read ? 0x04 : 0) | ((nibble & 0x0F) << 4));
    Put(m_bus, 2);
    Put(static_cast<std::uint8_t>(m_bus | 0x01), 4);
    Put(m_bus, 2);
  }
  // High nibble first; the controller needs ~37 µs per byte.
  void Byte(bool rs, std::uint8_t byte) {
    Nibble(rs, false, byte >> 4);
    Nibble(rs, false, byte & 0x0F);
    Wait(5);
  }
  void Command(std::uint8_t byte) { Byte(false, byte); }
  void Text(const std::string& text) {
    for (char c : text) Byte(true, static_cast<std::uint8_t>(c));
  }
  // Busy flag and address counter: the controller drives 0 (not busy, address 0).
  void ReadBusy() {
    Nibble(false, true, 0x0);
    Nibble(false, true, 0x0);
    Wait(5);
  }

 private:
  void Put(std::uint8_t value, std::size_t quanta) { m_lines.insert(m_lines.end(), quanta, value); }

  std::vector<std::uint8_t>& m_lines;
  std::uint8_t m_bus = 0;
};

std::vector<std::uint8_t> LcdCycle(int cycle) {
  std::vector<std::uint8_t> lines;
  TLcdWriter lcd(lines);
  lcd.Wait(100);
  // Into 4-bit mode whatever state the controller was in.
  lcd.Nibble(false, false, 0x3);
  lcd.Wait(50);
  lcd.Nibble(false, false, 0x3);
  lcd.Wait(15);
  lcd.Nibble(false, false, 0x3);
  lcd.Wait(5);
  lcd.Nibble(false, false, 0x2);
  lcd.Wait(5);
  lcd.Command(0x28);  // 4 bit, 2 lines, 5x8 dots
  lcd.Command(0x08);  // display off
  lcd.Command(0x01);  // clear display: 1.52 ms
  lcd.Wait(160);
  lcd.ReadBusy();
  lcd.Command(0x06);  // entry mode: increment, no shift
  lcd.Command(0x0C);  // display on, no cursor
  lcd.Text("RuVA v0.21");
  lcd.Command(0xC0);  // line 2
  lcd.Text("LCD demo #" + std::to_string(cycle));
  if (lines.size() < kLcdCycleQuanta) lcd.Wait(kLcdCycleQuanta - lines.size());
  lines.resize(kLcdCycleQuanta);
  return lines;
}

// The I2C scene's cycles with the extra channels on top.
std::vector<std::uint8_t> I2cTable(bool addressNacked) {
  std::vector<std::uint8_t> table;
  for (int c = 0; c < kI2cCycles; ++c) {
    const auto cycle = I2cCycle(c, addressNacked);
    table.insert(table.end(), cycle.begin(), cycle.end());
  }
  for (std::size_t q = 0; q < table.size(); ++q) table[q] |= I2cExtras(q);
  return table;
}

}  // namespace

std::optional<ESceneKind> SceneKindFromName(std::string_view name) {
  if (name == "i2c") return ESceneKind::I2c;
  if (name == "lcd") return ESceneKind::Lcd;
  if (name == "counter") return ESceneKind::Counter;
  if (name == "varying") return ESceneKind::Varying;
  if (name == "board") return ESceneKind::Board;
  return std::nullopt;
}

TScene MakeScene(ESceneKind kind) {
  switch (kind) {
    case ESceneKind::Lcd:
      return MakeLcdScene();
    case ESceneKind::Counter:
      return MakeCounterScene();
    case ESceneKind::Varying:
      return MakeVaryingScene(1);
    case ESceneKind::Board:
      return MakeBoardScene();
    case ESceneKind::I2c:
      break;
  }
  return MakeI2cScene();
}

std::function<TScene(int)> SceneSequence(ESceneKind kind) {
  if (kind == ESceneKind::Varying) return MakeVaryingScene;
  return {};
}

TScene MakeVaryingScene(int capture) {
  auto table = I2cTable(capture % kVaryingNackEvery == 0);
  if (capture % kVaryingGlitchEvery == 0)
    for (std::size_t cycle = 0; cycle < table.size(); cycle += kI2cCycleQuanta)
      table[cycle + kVaryingGlitchQuantum] ^= 0x04;
  return TScene(std::move(table), kI2cQuantumNs);
}

TScene MakeI2cScene() { return TScene(I2cTable(false), kI2cQuantumNs); }

TScene MakeLcdScene() {
  std::vector<std::uint8_t> table;
  for (int c = 0; c < kLcdCycles; ++c) {
    const auto cycle = LcdCycle(c);
    table.insert(table.end(), cycle.begin(), cycle.end());
  }
  return TScene(std::move(table), kLcdQuantumNs);
}

TScene MakeBoardScene() {
  auto table = I2cTable(false);
  constexpr std::size_t kBitQuanta = 1'000'000'000 / kBoardBaud / kI2cQuantumNs;
  for (std::size_t q = 0; q < table.size(); ++q) table[q] |= 0x08;  // idle high
  for (int c = 0; c < kI2cCycles; ++c) {
    std::size_t q = static_cast<std::size_t>(c) * kI2cCycleQuanta + kBoardUartStartQuantum;
    const std::string text = "OK" + std::string(1, static_cast<char>('0' + c)) + "\n";
    for (char ch : text) {
      // Start bit, eight data bits LSB first, stop bit.
      const unsigned frame = (static_cast<unsigned char>(ch) << 1) | 0x200u;
      for (int bit = 0; bit < 10; ++bit)
        for (std::size_t k = 0; k < kBitQuanta; ++k, ++q)
          if (((frame >> bit) & 1) == 0) table[q] &= static_cast<std::uint8_t>(~0x08);
    }
  }
  return TScene(std::move(table), kI2cQuantumNs);
}

TScene MakeCounterScene() {
  std::vector<std::uint8_t> table(256);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  return TScene(std::move(table), kCounterStepNs);
}

}  // namespace ruva::sim
