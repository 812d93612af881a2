// A zero-terminated string of fixed capacity, as the melody store keeps its names.
// Every write is checked: text that does not fit is cut at the capacity, never past it.
#pragma once
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace model {

template <size_t N>
class FixedString {
 public:
  FixedString() = default;
  FixedString(std::string_view s) { assign(s); }  // NOLINT: used like a char array
  void assign(std::string_view s) {
    const size_t n = s.size() < N - 1 ? s.size() : N - 1;
    std::memcpy(buf_.data(), s.data(), n);
    buf_[n] = '\0';
  }
  FixedString& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  void clear() { buf_[0] = '\0'; }
  bool empty() const { return buf_[0] == '\0'; }
  const char* c_str() const { return buf_.data(); }
  std::string_view view() const { return std::string_view(buf_.data()); }
  std::string str() const { return std::string(view()); }
  static constexpr size_t capacity() { return N - 1; }
  bool operator==(std::string_view s) const { return view() == s; }

 private:
  std::array<char, N> buf_{};
};

}  // namespace model
