#include "platform/console/terminal_display.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/console/terminal_signals.h"

namespace platform {
namespace {

// PC colour numbers to the terminal's: the PC counts blue as 1, the terminal red.
constexpr std::array<short, 8> kPcToCurses = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                              COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};

void ensure_utf8_locale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_ALL, "C.UTF-8");
}

// The ANSI colour numbers of the PC's eight base colours (the PC counts blue as 1).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Select graphic rendition for a cell on the normal screen, as the renderer shows it:
// bright text colours as the terminal's bright colours, or bold where it has eight.
std::string sgr_for(uint8_t attr, ColourDepth depth) {
  if (depth == ColourDepth::none) return "\033[0m";
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  const bool bright = fg >= 8;
  if (depth == ColourDepth::sixteen)
    return "\033[0;" + std::to_string((bright ? 90 : 30) + kAnsi[fg & 7]) + ";" +
           std::to_string(40 + kAnsi[bg]) + "m";
  return "\033[0;" + std::string(bright ? "1;" : "") + std::to_string(30 + kAnsi[fg & 7]) + ";" +
         std::to_string(40 + kAnsi[bg]) + "m";
}

}  // namespace

TerminalDisplay::TerminalDisplay(const std::string& terminal_type,
                                 std::vector<MarkedArea> reverse_without_colour)
    : reverse_without_colour_(std::move(reverse_without_colour)) {
  ensure_utf8_locale();
  terminal_modes_save(STDIN_FILENO);
  screen_ = newterm(terminal_type.c_str(), stdout, stdin);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // keys are decoded by the program's own decoder
  leaveok(stdscr, TRUE);
  curs_set(0);
  if (has_colors()) {
    start_color();
    depth_ = COLORS >= 16 && COLOR_PAIRS >= 129 ? ColourDepth::sixteen : ColourDepth::eight;
    if (depth_ == ColourDepth::sixteen) {
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg)
          init_pair(static_cast<short>(bg * 16 + fg + 1),
                    static_cast<short>(kPcToCurses[fg & 7] + (fg >= 8 ? 8 : 0)), kPcToCurses[bg]);
    } else {
      // Eight colours: bright text colours become bold; pair 0 is black on black.
      assume_default_colors(COLOR_BLACK, COLOR_BLACK);
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg)
          if (bg * 8 + fg > 0 && bg * 8 + fg < COLOR_PAIRS)
            init_pair(static_cast<short>(bg * 8 + fg), kPcToCurses[fg], kPcToCurses[bg]);
    }
  }
  terminal_signals_install(STDIN_FILENO, terminal_reset_sequence());
  check_size();
  if (!usable_) {
    // Ask an xterm-like terminal to make itself 80x25; others ignore the request.
    std::fputs("\033[8;25;80t", stdout);
    std::fflush(stdout);
  }
}

TerminalDisplay::~TerminalDisplay() {
  if (!finished_) {
    endwin();
    delscreen(screen_);
    terminal_signals_remove();
  }
}

int TerminalDisplay::wake_fd() const { return resize_wake_fd(); }

short TerminalDisplay::pair_for(uint8_t attr) const {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  switch (depth_) {
    case ColourDepth::sixteen:
      return static_cast<short>(bg * 16 + fg + 1);
    case ColourDepth::eight:
      return static_cast<short>(bg * 8 + (fg & 7));
    case ColourDepth::none:
      break;
  }
  return 0;
}

// Eight colours show bright text as bold; without colours, bright text is bold and the
// attributes that mark something (the current line, a selection bar) show in reverse.
attr_t TerminalDisplay::video_attributes(uint8_t attr, int col, int row) const {
  const bool bright = (attr & 0x08) != 0;
  switch (depth_) {
    case ColourDepth::sixteen:
      return A_NORMAL;
    case ColourDepth::eight:
      return bright ? A_BOLD : A_NORMAL;
    case ColourDepth::none:
      break;
  }
  for (const MarkedArea& m : reverse_without_colour_)
    if (m.attr == attr && col >= m.left && col <= m.right && row >= m.top && row <= m.bottom)
      return A_REVERSE;
  return bright ? A_BOLD : A_NORMAL;
}

void TerminalDisplay::check_size() {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  usable_ = rows >= kRows && cols >= kCols;
}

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

void TerminalDisplay::draw_too_small() {
  erase();
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  attrset(A_NORMAL);
  const std::wstring text[] = {
      L"Das Terminal ist zu klein.",
      L"Bitte auf mindestens 80 x 25 Zeichen vergr\u00f6\u00dfern",
      L"(jetzt " + std::to_wstring(cols) + L" x " + std::to_wstring(rows) + L").",
      L"Das Programm geht dann sofort weiter.",
      L"",
      L"ESC beendet das Programm sofort (ohne Speichern).",
  };
  std::vector<std::wstring> lines;
  for (const std::wstring& t : text)
    for (std::wstring& l : wrapped(t, cols)) lines.push_back(std::move(l));
  const int count = static_cast<int>(lines.size());
  const int top = rows > count ? (rows - count) / 2 : 0;
  for (int i = 0; i < count && top + i < rows; ++i) mvaddnwstr(top + i, 0, lines[i].c_str(), cols);
  refresh();
}

void TerminalDisplay::present(const Screen& screen) {
  if (finished_) return;
  if (resize_pending_take()) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) resize_term(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
    shown_valid_ = false;
    check_size();
  }
  if (!usable_) {
    draw_too_small();
    shown_valid_ = false;
    return;
  }
  if (shown_valid_ && screen.version() == shown_version_) return;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const Cell& c = screen.cell(col, row);
      Cell& s = shown_[(row - 1) * kCols + (col - 1)];
      if (shown_valid_ && c == s) continue;
      s = c;
      const wchar_t wc[2] = {static_cast<wchar_t>(cp437::glyph[c.ch]), L'\0'};
      cchar_t cc{};
      setcchar(&cc, wc, video_attributes(c.attr, col, row), pair_for(c.attr), nullptr);
      mvadd_wch(row - 1, col - 1, &cc);
    }
  }
  shown_valid_ = true;
  shown_version_ = screen.version();
  if (screen.cursor_visible()) {
    leaveok(stdscr, FALSE);
    curs_set(1);
    move(screen.cursor_row() - 1, screen.cursor_col() - 1);
  } else {
    leaveok(stdscr, TRUE);
    curs_set(0);
  }
  refresh();
}

void TerminalDisplay::finish(const Screen& last) {
  if (finished_) return;
  finished_ = true;
  endwin();
  delscreen(screen_);
  terminal_signals_remove();
  // The terminal's normal screen keeps the last screen: rows 1 to 24, so that the shell's
  // prompt follows on row 25 where the program left its cursor. Every cell is written, so
  // that a row keeps its background to the 80th column.
  std::string out;
  for (int row = 1; row < kRows; ++row) {
    uint8_t attr = 0xFF;
    for (int col = 1; col <= kCols; ++col) {
      const Cell& c = last.cell(col, row);
      if (c.attr != attr) out += sgr_for(attr = c.attr, depth_);
      cp437::append_utf8(out, cp437::glyph[c.ch]);
    }
    out += "\033[0m\n";
  }
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace platform
