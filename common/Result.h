#pragma once
// The core's one way to say that something failed: a value or a message for
// the user. The message is plain language, names the file or item it is about
// and no command of a program, since both the window and ruva-cli show it.

#include <string>
#include <utility>
#include <variant>

namespace ruva {

struct TError {
  std::string message;
};

template <class T>
class TResult {
 public:
  TResult(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
  TResult(TError error) : m_v(std::in_place_index<1>, std::move(error)) {}

  bool Ok() const { return m_v.index() == 0; }
  explicit operator bool() const { return Ok(); }
  T& Value() & { return std::get<0>(m_v); }
  const T& Value() const& { return std::get<0>(m_v); }
  T&& Value() && { return std::get<0>(std::move(m_v)); }
  const std::string& Error() const { return std::get<1>(m_v).message; }

 private:
  std::variant<T, TError> m_v;
};

// For operations that give nothing back but may fail.
struct TDone {};
using TStatus = TResult<TDone>;
inline TStatus Done() { return TDone{}; }
inline TError Fail(std::string message) { return TError{std::move(message)}; }

}  // namespace ruva
