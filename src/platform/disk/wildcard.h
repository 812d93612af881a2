// DOS wildcard matching of 8.3 names: name and extension are matched as two padded
// fields, "?" matches any character or the padding, "*" fills the rest of its field
// with "?". So "*.*" matches every name, with or without a dot, and "*" only names
// without an extension. Case is ignored.
#pragma once
#include <array>
#include <string_view>

namespace dos::disk {

bool wildcard_match(std::string_view pattern, std::string_view name);

// A pattern brought into its field form once, for matching it against a directory's names.
class Wildcard {
 public:
  explicit Wildcard(std::string_view pattern);
  bool matches(std::string_view name) const;

 private:
  std::array<char, 11> fields_;
  bool any_;  // every field "?" ("*.*"): every name matches
};

}  // namespace dos::disk
