#include "platform/disk/name_sort.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>

namespace dos::disk {
namespace {

// The 8 bytes of `name` from `depth` on as one number that compares as they do (zero
// past its end, which no name holds).
uint64_t word_at(std::string_view name, size_t depth) {
  uint64_t w = 0;
  for (size_t i = 0; i < 8; ++i)
    w = w << 8 | (depth + i < name.size() ? static_cast<unsigned char>(name[depth + i]) : 0u);
  return w;
}

// Sorts by word, a byte at a time from the last (a radix sort): a pass per byte in which
// the words differ, none for a byte they all share. A few are compared instead.
void sort_words(std::span<NameAt> names) {
  if (names.size() < 64) {
    std::sort(names.begin(), names.end(),
              [](const NameAt& a, const NameAt& b) { return a.word < b.word; });
    return;
  }
  const auto byte = [](const NameAt& r, int b) { return (r.word >> (8 * b)) & 0xFF; };
  std::array<std::array<uint32_t, 256>, 8> counts{};
  for (const NameAt& r : names)
    for (int b = 0; b < 8; ++b) ++counts[b][byte(r, b)];
  std::vector<NameAt> spare(names.size());
  std::span<NameAt> from = names, to = spare;
  for (int b = 0; b < 8; ++b) {
    auto& starts = counts[b];
    if (starts[byte(from[0], b)] == from.size()) continue;
    uint32_t at = 0;
    for (uint32_t& n : starts) at += std::exchange(n, at);
    for (const NameAt& r : from) to[starts[byte(r, b)]++] = r;
    std::swap(from, to);
  }
  if (from.data() != names.data()) std::copy(from.begin(), from.end(), names.begin());
}

// Sorts by the 8 bytes from `depth` on, then each run that agrees there by the next 8.
void sort_by_words(std::span<NameAt> names, const char* text, size_t depth) {
  for (NameAt& n : names) n.word = word_at({text + n.at, n.size}, depth);
  sort_words(names);
  // Names that agree in this word and go on past it are sorted by the rest.
  for (size_t run = 0; run < names.size();) {
    size_t end = run + 1;
    while (end < names.size() && names[end].word == names[run].word) ++end;
    const auto same = names.subspan(run, end - run);
    const bool goes_on =
        std::any_of(same.begin(), same.end(), [&](const NameAt& n) { return n.size > depth + 8; });
    if (same.size() > 1 && goes_on) sort_by_words(same, text, depth + 8);
    run = end;
  }
}

}  // namespace

void sort_names(std::vector<NameAt>& names, const char* text) { sort_by_words(names, text, 0); }

}  // namespace dos::disk
