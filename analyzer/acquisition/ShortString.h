#pragma once
// A string with a fixed capacity, as the state record and the capture file
// keep them: longer assignments are cut at the capacity.

#include <cstddef>
#include <string>
#include <string_view>

namespace ruva::analyzer {

template <std::size_t Capacity>
class TShortString {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  TShortString() = default;
  TShortString(std::string_view s) { Assign(s); }  // NOLINT: converts like the field it models

  void Assign(std::string_view s) { m_text.assign(s.substr(0, Capacity)); }
  TShortString& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  const std::string& Str() const { return m_text; }
  std::size_t Length() const { return m_text.size(); }
  bool Empty() const { return m_text.empty(); }
  bool operator==(std::string_view s) const { return m_text == s; }

 private:
  std::string m_text;
};

}  // namespace ruva::analyzer
