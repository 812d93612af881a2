// DOS wildcard matching of 8.3 names: name and extension are matched as two padded
// fields, "?" matches any character or the padding, "*" fills the rest of its field
// with "?". So "*.*" matches every name, with or without a dot, and "*" only names
// without an extension. Case is ignored.
#pragma once
#include <string_view>

namespace dos::disk {

bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace dos::disk
