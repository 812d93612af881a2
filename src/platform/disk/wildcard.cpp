#include "platform/disk/wildcard.h"

#include <algorithm>
#include <array>

namespace dos::disk {
namespace {

// The 11-character form: 8 for the name, 3 for the extension, blank padded, upper case.
// "." and ".." are names without an extension.
std::array<char, 11> fields(std::string_view s, bool is_pattern) {
  std::array<char, 11> f;
  f.fill(' ');
  size_t dot = (s == "." || s == "..") ? std::string_view::npos : s.rfind('.');
  const std::string_view base = s.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  // Characters beyond the width are dropped without an error, so "LONGNAME1.TXT" compares like
  // "LONGNAME.TXT".
  auto fill = [&](std::string_view part, size_t from, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      char c = part[i];
      if (is_pattern && c == '*') {
        for (size_t j = i; j < width; ++j) f[from + j] = '?';
        return;
      }
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      f[from + i] = c;
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return f;
}

}  // namespace

Wildcard::Wildcard(std::string_view pattern)
    : fields_(fields(pattern, true)),
      any_(std::all_of(fields_.begin(), fields_.end(), [](char c) { return c == '?'; })) {}

bool Wildcard::matches(std::string_view name) const {
  if (any_) return true;
  const auto n = fields(name, false);
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i] != '?' && fields_[i] != n[i]) return false;
  return true;
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  return Wildcard(pattern).matches(name);
}

}  // namespace dos::disk
