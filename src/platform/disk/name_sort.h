// Byte-order sorting of the many names of one directory, which lie in one block of text.
#pragma once
#include <cstdint>
#include <vector>

namespace dos::disk {

// A name in the block: where it lies, and what the caller carries along with it.
struct NameAt {
  uint64_t word = 0;  // the sort's own
  uint32_t at = 0;
  uint16_t size = 0;  // a host name has 255 bytes at most
  bool is_dir = false;
};

// Sorts `names` by their bytes in `text` (as unsigned values), as comparing the strings
// would. The names of a collection share a long beginning: it costs one pass per word of
// 8 bytes, not a comparison of it per pair of names.
void sort_names(std::vector<NameAt>& names, const char* text);

}  // namespace dos::disk
