// The 80x25 text screen: a cell buffer with the console rules of the PC text mode
// (1-based windows, clearing in the current background, wrap and scroll inside the
// window, "\r", "\n", code 8). Pure data: nothing here touches a terminal.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kCols = 80;
inline constexpr int kRows = 25;

struct Cell {
  uint8_t ch = ' ';     // CP437 code
  uint8_t attr = 0x07;  // background in bits 4-6, text colour in bits 0-3
  bool operator==(const Cell&) const = default;
};

struct Window {
  int left = 1, top = 1, right = kCols, bottom = kRows;
};

class Screen {
 public:
  Screen();

  // Console operations, in screen coordinates as the text console takes them.
  void window(int left, int top, int right, int bottom);  // ignored when not on screen
  void clrscr();
  void gotoxy(int x, int y);  // relative to the window
  void textcolor(int colour) { fg_ = colour & 0x0F; }
  void textbackground(int colour) { bg_ = colour & 0x07; }  // only the low three bits count
  void putch(uint8_t code);  // one CP437 code, control codes \r \n 8 applied
  void cputs_cp437(std::string_view codes);
  void cputs(std::string_view utf8);  // UTF-8 text, converted to CP437
  // Output of the standard output stream: the whole screen, attributes left as they are,
  // "\n" taken as a new line (text mode), from the current cursor position.
  void stdout_write(std::string_view utf8);
  void set_cursor_visible(bool visible) {
    cursor_visible_ = visible;
    ++version_;
  }

  int wherex() const { return cx_; }
  int wherey() const { return cy_; }
  const Window& current_window() const { return win_; }

  // Reading the screen (renderer and tests); rows and columns are 1-based.
  const Cell& cell(int col, int row) const { return cells_[(row - 1) * kCols + (col - 1)]; }
  std::string row_text(int row) const;  // the row's glyphs as UTF-8
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_col() const { return win_.left + cx_ - 1; }  // absolute, 1-based
  int cursor_row() const { return win_.top + cy_ - 1; }
  uint64_t version() const { return version_; }  // changes with every write

 private:
  Cell& at(int col, int row) { return cells_[(row - 1) * kCols + (col - 1)]; }
  uint8_t attr() const { return static_cast<uint8_t>((bg_ << 4) | fg_); }
  void line_feed();
  void scroll_up();

  std::array<Cell, kCols * kRows> cells_{};
  Window win_{};
  int cx_ = 1, cy_ = 1;  // cursor, relative to the window
  int fg_ = 7, bg_ = 0;
  bool cursor_visible_ = true;
  uint64_t version_ = 0;
};

}  // namespace platform
