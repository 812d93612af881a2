// Text broken between words into lines of a given width, for what is written outside the
// screen's windows: the notice of a terminal too small, the notes after the end.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

namespace platform {

// `text` broken at its spaces into lines of at most `width` columns, each word whole (a
// longer word stands alone on its line, which the terminal then continues on the next
// row). `columns` counts the columns of a piece of text.
template <typename String, typename Columns>
std::vector<String> word_wrapped(const String& text, size_t width, Columns columns) {
  std::vector<String> lines;
  String line;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    const String word = text.substr(start, end - start);
    if (!line.empty() && columns(line) + 1 + columns(word) > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    start = end + 1;
  }
  lines.push_back(line);
  return lines;
}

}  // namespace platform
