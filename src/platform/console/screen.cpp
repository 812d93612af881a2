/*
 * Keeps the text screen as a grid of cells and writes to it in two ways. Console output counts
 * from the window's corner, wraps and scrolls inside the window and paints with the current
 * attribute. Standard output runs over the whole screen. UTF-8 text is first turned into one byte
 * per cell.
 */
#include "platform/console/screen.h"

#include "platform/console/cp437.h"

namespace platform {

Screen::Screen() { cells_.fill(Cell{}); }

void Screen::window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kCols || bottom > kRows || left > right || top > bottom)
    return;
  win_ = {left, top, right, bottom};
  cx_ = cy_ = 1;
}

void Screen::clrscr() {
  for (int row = win_.top; row <= win_.bottom; ++row)
    for (int col = win_.left; col <= win_.right; ++col) at(col, row) = Cell{' ', attr()};
  cx_ = cy_ = 1;
  ++version_;
}

void Screen::gotoxy(int x, int y) {
  // Positions count from 1 inside the window: with columns 10 to 20, x may be 1 to 11. Anything
  // outside leaves the cursor where it was.
  if (x < 1 || y < 1 || x > win_.right - win_.left + 1 || y > win_.bottom - win_.top + 1) return;
  cx_ = x;
  cy_ = y;
  ++version_;
}

void Screen::scroll_up() {
  for (int row = win_.top; row < win_.bottom; ++row)
    for (int col = win_.left; col <= win_.right; ++col) at(col, row) = at(col, row + 1);
  for (int col = win_.left; col <= win_.right; ++col) at(col, win_.bottom) = Cell{' ', attr()};
}

void Screen::line_feed() {
  // On the window's last row the text moves up and the cursor stays; the column is kept in both
  // cases.
  if (win_.top + cy_ - 1 >= win_.bottom) {
    scroll_up();
  } else {
    ++cy_;
  }
}

void Screen::putch(uint8_t code) {
  ++version_;
  switch (code) {
    case '\r':
      cx_ = 1;
      return;
    case '\n':
      line_feed();
      return;
    case 8:
      if (cx_ > 1) --cx_;
      return;
    case 7:
      return;  // the bell is not a glyph
    default:
      break;
  }
  at(win_.left + cx_ - 1, win_.top + cy_ - 1) = Cell{code, attr()};
  // Writing the window's last column moves to the next row at once; from the last row
  // that scrolls the window.
  if (win_.left + cx_ - 1 >= win_.right) {
    cx_ = 1;
    line_feed();
  } else {
    ++cx_;
  }
}

void Screen::cputs_cp437(std::string_view codes) {
  for (char c : codes) putch(static_cast<uint8_t>(c));
}

void Screen::cputs(std::string_view utf8) { cputs_cp437(cp437::from_utf8(utf8)); }

void Screen::stdout_write(std::string_view utf8) {
  int col = cursor_col(), row = cursor_row();
  const Window saved = win_;
  const int sx = cx_, sy = cy_;
  for (char c : cp437::from_utf8(utf8)) {
    const auto code = static_cast<uint8_t>(c);
    if (code == '\r') {
      col = 1;
      continue;
    }
    if (code == '\n') {
      col = 1;
      ++row;
    } else {
      // Only the character changes, so the cell keeps the colours it had.
      if (row <= kRows) at(col, row).ch = code;
      ++col;
      if (col > kCols) {
        col = 1;
        ++row;
      }
    }
    if (row > kRows) {  // the whole screen scrolls, as the standard output does
      // scroll_up works on the current window, so the full screen stands in for it until the saved
      // one is put back below.
      win_ = Window{};
      scroll_up();
      row = kRows;
    }
  }
  // The standard output moves the hardware cursor; the console's window stays.
  win_ = saved;
  cx_ = sx, cy_ = sy;
  // The cursor follows the output only if it ended inside the window: column 12 with a left edge
  // of 10 becomes 3. Otherwise it keeps its old place.
  if (col >= win_.left && col <= win_.right && row >= win_.top && row <= win_.bottom) {
    cx_ = col - win_.left + 1;
    cy_ = row - win_.top + 1;
  }
  ++version_;
}

std::string Screen::row_text(int row) const {
  std::string s;
  for (int col = 1; col <= kCols; ++col) s += cp437::to_utf8(cell(col, row).ch);
  return s;
}

}  // namespace platform
