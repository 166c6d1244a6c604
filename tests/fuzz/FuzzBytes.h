#pragma once
// Splits a fuzzer's input into the pieces a target needs. Reading past the
// end gives zeros and empty strings, never an error, so every input is valid.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ruva::fuzz {

class TFuzzBytes {
 public:
  TFuzzBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  bool Empty() const { return m_pos >= m_size; }
  std::size_t Left() const { return m_size - m_pos; }

  std::uint8_t Byte() { return Empty() ? 0 : m_data[m_pos++]; }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }

  // Up to n bytes, fewer at the end.
  std::string_view Take(std::size_t n) {
    if (n > Left()) n = Left();
    const std::string_view out(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
    return out;
  }
  // A length byte, then that many bytes.
  std::string_view Counted() { return Take(Byte()); }
  std::string_view Rest() { return Take(Left()); }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

}  // namespace ruva::fuzz

// Aborts with the failed condition, so the fuzzer keeps the input as a crash.
#define RUVA_FUZZ_CHECK(cond)                                          \
  do {                                                                 \
    if (!(cond)) ::ruva::fuzz::CheckFailed(#cond, __FILE__, __LINE__); \
  } while (0)

namespace ruva::fuzz {
[[noreturn]] void CheckFailed(const char* what, const char* file, int line);
}
