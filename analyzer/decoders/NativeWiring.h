#pragma once
// The channels the native I2C and LCD analyzers read: fixed, as the
// instrument's probes are wired. The decoders, the decoder view's tracks and
// the session export's channel names all take them from here.

#include <array>
#include <cstdint>
#include <span>

namespace ruva::analyzer::decoders {

struct TWire {
  int channel;
  const char* name;
};

inline constexpr int kI2cScl = 0;
inline constexpr int kI2cSda = 1;
inline constexpr std::array<TWire, 2> kI2cWiring{{{kI2cScl, "SCL"}, {kI2cSda, "SDA"}}};

// The display in 4-bit mode: strobe, register select, read/write, and the
// data nibble on the upper four channels.
inline constexpr int kLcdE = 0;
inline constexpr int kLcdRs = 1;
inline constexpr int kLcdRw = 2;
inline constexpr int kLcdD4 = 4;  // D4..D7 on kLcdD4..kLcdD4 + 3
inline constexpr std::array<TWire, 7> kLcdWiring{{{kLcdE, "E"},
                                                  {kLcdRs, "RS"},
                                                  {kLcdRw, "RW"},
                                                  {kLcdD4, "D4"},
                                                  {kLcdD4 + 1, "D5"},
                                                  {kLcdD4 + 2, "D6"},
                                                  {kLcdD4 + 3, "D7"}}};

constexpr bool Level(std::uint8_t sample, int channel) { return ((sample >> channel) & 1) != 0; }

}  // namespace ruva::analyzer::decoders
