#include "platform/console/web_display.h"

#include <emscripten.h>

#include "platform/console/cp437.h"

namespace platform {
namespace {
// clang-format off
EM_JS(void, web_write_terminal, (const char* text), { Module.tuergongWrite(UTF8ToString(text)); });
// clang-format on

// The ANSI colour numbers of the PC's eight base colours (the PC counts blue as 1).
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

void append_attr(std::string& out, uint8_t attr) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  out += "\x1b[0;";
  out += std::to_string((fg >= 8 ? 90 : 30) + kPcToAnsi[static_cast<size_t>(fg & 7)]);
  out += ';';
  out += std::to_string(40 + kPcToAnsi[static_cast<size_t>(bg)]);
  out += 'm';
}

void append_move(std::string& out, int col, int row) {
  out += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
}
}  // namespace

std::string ansi_update(const std::array<Cell, kCols * kRows>* before, const Screen& after) {
  std::string out = "\x1b[?25l";
  int attr = -1;
  int at_col = -1, at_row = -1;  // where the terminal's cursor stands after the last write
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const Cell& c = after.cell(col, row);
      if (before && (*before)[static_cast<size_t>((row - 1) * kCols + col - 1)] == c) continue;
      // The last cell is written without moving past it, so the terminal never scrolls.
      if (col != at_col || row != at_row) append_move(out, col, row);
      if (c.attr != attr) {
        append_attr(out, c.attr);
        attr = c.attr;
      }
      cp437::append_utf8(out, cp437::glyph[c.ch]);
      at_col = col + 1;
      at_row = row;
    }
  }
  append_move(out, after.cursor_col(), after.cursor_row());
  if (after.cursor_visible()) out += "\x1b[?25h";
  return out;
}

void WebDisplay::present(const Screen& screen) {
  if (shown_valid_ && screen.version() == shown_version_) return;
  out_ = ansi_update(shown_valid_ ? &shown_ : nullptr, screen);
  web_write_terminal(out_.c_str());
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col)
      shown_[static_cast<size_t>((row - 1) * kCols + col - 1)] = screen.cell(col, row);
  shown_valid_ = true;
  shown_version_ = screen.version();
}

}  // namespace platform
