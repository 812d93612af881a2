#include "platform/console/too_small_notice.h"

#include "platform/console/word_wrap.h"

#include <algorithm>

namespace platform {
namespace {

std::vector<std::wstring> wrapped(const std::wstring& text, int width) {
  return word_wrapped(text, static_cast<size_t>(std::max(width, 1)),
                      [](const std::wstring& s) { return s.size(); });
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
