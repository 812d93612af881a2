#include "platform/console/too_small_notice.h"

#include <algorithm>

namespace platform {
namespace {

// The text broken between words into lines of at most `width` characters (a longer word
// stays whole; the output cuts it at the edge).
std::vector<std::wstring> wrapped(const std::wstring& text, int width) {
  std::vector<std::wstring> lines;
  std::wstring line;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(L' ', start), text.size());
    const std::wstring word = text.substr(start, end - start);
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? L"" : L" ") + word;
    start = end + 1;
  }
  lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::wstring> too_small_notice(int cols, int rows) {
  const std::wstring text[] = {
      L"Das Terminal ist zu klein.",
      L"Bitte auf mindestens 80 x 25 Zeichen vergr\u00f6\u00dfern",
      L"(jetzt " + std::to_wstring(cols) + L" x " + std::to_wstring(rows) + L").",
      L"Das Programm geht dann sofort weiter.",
      L"",
  };
  std::vector<std::wstring> lines;
  for (const std::wstring& t : text)
    for (std::wstring& l : wrapped(t, cols)) lines.push_back(std::move(l));
  // The way out is always shown: where the rows run short, the empty line goes first,
  // then the lines above it from the last one up.
  const std::vector<std::wstring> way_out =
      wrapped(L"ESC beendet das Programm sofort (ohne Speichern).", cols);
  const auto room = static_cast<size_t>(std::max(rows, 0));
  if (lines.size() + way_out.size() > room) std::erase(lines, L"");
  while (!lines.empty() && lines.size() + way_out.size() > room) lines.pop_back();
  lines.insert(lines.end(), way_out.begin(), way_out.end());
  return lines;
}

}  // namespace platform
