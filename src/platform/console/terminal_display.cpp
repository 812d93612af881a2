#include "platform/console/terminal_display.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/console/terminal_signals.h"
#include "platform/console/too_small_notice.h"

namespace platform {
namespace {

// PC colour numbers to the terminal's: the PC counts blue as 1, the terminal red.
constexpr std::array<short, 8> kPcToCurses = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                              COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};

// The terminal's character set is the locale's: UTF-8, or an 8-bit set such as
// ISO-8859-1, which the program then draws in (false). The plain C locale (ASCII) says
// nothing about the terminal; UTF-8 is taken then, as nearly every terminal speaks it.
bool use_terminal_locale() {
  std::setlocale(LC_ALL, "");
  const char* set = nl_langinfo(CODESET);
  if (std::strcmp(set, "UTF-8") == 0) return true;
  if (std::strcmp(set, "ANSI_X3.4-1968") == 0 && std::setlocale(LC_ALL, "C.UTF-8")) return true;
  return false;
}

// Whether the locale's character set has the character.
bool representable(char32_t c) {
  char buf[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(buf, static_cast<wchar_t>(c), &state) != static_cast<size_t>(-1);
}

// What stands in for a box, block or arrow character that the character set lacks: the
// terminal's line-drawing character (ncurses falls back to ASCII where the terminal has
// none), or an ASCII character.
chtype stand_in(char32_t c) {
  switch (c) {
    case U'\u2500':
    case U'\u2550':
      return ACS_HLINE;
    case U'\u2502':
    case U'\u2551':
      return ACS_VLINE;
    case U'\u250C':
    case U'\u2554':
    case U'\u2552':
    case U'\u2553':
      return ACS_ULCORNER;
    case U'\u2510':
    case U'\u2557':
    case U'\u2555':
    case U'\u2556':
      return ACS_URCORNER;
    case U'\u2514':
    case U'\u255A':
    case U'\u2558':
    case U'\u2559':
      return ACS_LLCORNER;
    case U'\u2518':
    case U'\u255D':
    case U'\u255B':
    case U'\u255C':
      return ACS_LRCORNER;
    case U'\u251C':
    case U'\u2560':
    case U'\u255E':
    case U'\u255F':
      return ACS_LTEE;
    case U'\u2524':
    case U'\u2563':
    case U'\u2561':
    case U'\u2562':
      return ACS_RTEE;
    case U'\u252C':
    case U'\u2566':
    case U'\u2564':
    case U'\u2565':
      return ACS_TTEE;
    case U'\u2534':
    case U'\u2569':
    case U'\u2567':
    case U'\u2568':
      return ACS_BTEE;
    case U'\u253C':
    case U'\u256C':
    case U'\u256A':
    case U'\u256B':
      return ACS_PLUS;
    case U'\u2591':
      return ACS_BOARD;
    case U'\u2592':
    case U'\u2593':
      return ACS_CKBOARD;
    case U'\u2588':
    case U'\u2584':
    case U'\u258C':
    case U'\u2590':
    case U'\u2580':
      return ACS_BLOCK;
    case U'\u2191':
    case U'\u25B2':
      return ACS_UARROW;
    case U'\u2193':
    case U'\u25BC':
      return ACS_DARROW;
    case U'\u2192':
    case U'\u25BA':
      return ACS_RARROW;
    case U'\u2190':
    case U'\u25C4':
      return ACS_LARROW;
    case U'\u00B0':
      return ACS_DEGREE;
    case U'\u00B1':
      return ACS_PLMINUS;
    case U'\u2219':
    case U'\u00B7':
    case U'\u2022':
      return ACS_BULLET;
    case U'\u2264':
      return ACS_LEQUAL;
    case U'\u2265':
      return ACS_GEQUAL;
    case U'\u03C0':
      return ACS_PI;
    case U'\u00A3':
      return ACS_STERLING;
    case U'\u25A0':
      return ACS_BLOCK;
    default:
      return '?';
  }
}

// The same in plain ASCII, for the last screen left on the terminal after curses ended.
char ascii_stand_in(char32_t c) {
  const chtype acs = stand_in(c);
  if (acs == ACS_HLINE) return '-';
  if (acs == ACS_VLINE) return '|';
  if (acs == ACS_BOARD || acs == ACS_CKBOARD || acs == ACS_BLOCK) return '#';
  if (acs == ACS_UARROW) return '^';
  if (acs == ACS_DARROW) return 'v';
  if (acs == ACS_RARROW) return '>';
  if (acs == ACS_LARROW) return '<';
  if (acs == ACS_BULLET) return '.';
  if (acs == '?') return '?';
  return '+';  // corners, tees and crossings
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

// A size from the environment (LINES, COLUMNS) as the terminal library reads it: a
// positive number, or 0 for none.
long size_from_environment(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return 0;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(v, &end, 10);
  return (errno != 0 || *end != '\0' || n <= 0) ? 0 : n;
}

// The terminal library takes any size the terminal reports (up to 65535 x 65535), keeps
// several cell arrays of it and breaks down at 32768 rows or columns; the program uses
// 80 x 25 at the top left and needs to know only whether the terminal is smaller. So it
// sees the size capped there: LINES and COLUMNS, which it prefers to the terminal's
// report, are set for the start (and put back after it), and a resize is capped the same.
int capped(long n, int most) { return n > most ? most : static_cast<int>(n); }

class SizeForTheLibrary {
 public:
  SizeForTheLibrary() {
    winsize ws{};
    const bool reported =
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row != 0 && ws.ws_col != 0;
    long rows = size_from_environment("LINES");
    long cols = size_from_environment("COLUMNS");
    if (rows == 0 && reported) rows = ws.ws_row;
    if (cols == 0 && reported) cols = ws.ws_col;
    set("LINES", rows, kRows, saved_lines_);
    set("COLUMNS", cols, kCols, saved_columns_);
  }
  ~SizeForTheLibrary() {
    restore("LINES", saved_lines_);
    restore("COLUMNS", saved_columns_);
  }
  SizeForTheLibrary(const SizeForTheLibrary&) = delete;
  SizeForTheLibrary& operator=(const SizeForTheLibrary&) = delete;

 private:
  // Only a size beyond the cap is replaced; none (0) leaves the library its own ways.
  static void set(const char* name, long n, int most, std::optional<std::string>& saved) {
    if (const char* v = std::getenv(name)) saved = v;
    if (n > most)
      setenv(name, std::to_string(most).c_str(), 1);
    else if (saved && size_from_environment(name) == 0)
      unsetenv(name);  // a value the library would misread: the terminal's report counts
  }
  static void restore(const char* name, const std::optional<std::string>& saved) {
    if (saved)
      setenv(name, saved->c_str(), 1);
    else
      unsetenv(name);
  }
  std::optional<std::string> saved_lines_, saved_columns_;
};

}  // namespace

TerminalDisplay::TerminalDisplay(const std::string& terminal_type,
                                 std::vector<MarkedArea> reverse_without_colour)
    : reverse_without_colour_(std::move(reverse_without_colour)) {
  utf8_ = use_terminal_locale();
  terminal_modes_save(STDIN_FILENO);
  {
    SizeForTheLibrary size;
    screen_ = newterm(terminal_type.c_str(), stdout, stdin);
    // Until its first return from endwin the library takes itself for not yet in curses
    // mode and sends its output at every cursor movement: a refresh of the note window
    // while a melody plays became some twenty writes to the terminal instead of one. Left
    // and resumed at once, before anything is drawn, it sends each refresh in one write.
    // The return reads the size again: still the capped one here.
    if (screen_) {
      endwin();
      doupdate();
    }
  }
  if (!screen_)
    throw TerminalUnusable{
        "tuergong: das Terminal lässt sich nicht einrichten (TERM=" + terminal_type + ")."};
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // The library would look at the keyboard during each refresh and leave it unfinished
  // when a key waits: the program reads the keys itself, and a refresh always completes.
  typeahead(-1);
  keypad(stdscr, FALSE);  // keys are decoded by the program's own decoder
  if (!utf8_)
    for (int code = 0; code < 256; ++code)
      if (!representable(cp437::glyph[code])) stand_in_[code] = stand_in(cp437::glyph[code]);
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
    key_protocol_pop();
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

void TerminalDisplay::draw_too_small() {
  erase();
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  attrset(A_NORMAL);
  const std::vector<std::wstring> lines = too_small_notice(cols, rows);
  const int count = static_cast<int>(lines.size());
  const int top = rows > count ? (rows - count) / 2 : 0;
  for (int i = 0; i < count && top + i < rows; ++i) mvaddnwstr(top + i, 0, lines[i].c_str(), cols);
  refresh();
}

void TerminalDisplay::present(const Screen& screen) {
  if (finished_) return;
  if (resize_pending_take()) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0)
      resize_term(capped(ws.ws_row, kRows), capped(ws.ws_col, kCols));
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
  // Each run of changed cells goes to the library at once, as cells it copies as they are
  // (one character each, never a control code): a character at a time it measured and
  // placed every one.
  std::array<cchar_t, kCols> run{};
  for (int row = 1; row <= kRows; ++row) {
    int run_start = 1, run_length = 0;
    const auto put_run = [&] {
      if (run_length > 0) mvadd_wchnstr(row - 1, run_start - 1, run.data(), run_length);
      run_length = 0;
    };
    for (int col = 1; col <= kCols; ++col) {
      const Cell& c = screen.cell(col, row);
      Cell& s = shown_[(row - 1) * kCols + (col - 1)];
      if (shown_valid_ && c == s) {
        put_run();
        continue;
      }
      s = c;
      if (stand_in_[c.ch] != 0) {
        put_run();
        mvaddch(
            row - 1, col - 1,
            stand_in_[c.ch] | video_attributes(c.attr, col, row) | COLOR_PAIR(pair_for(c.attr)));
        continue;
      }
      if (run_length == 0) run_start = col;
      const wchar_t wc[2] = {static_cast<wchar_t>(cp437::glyph[c.ch]), L'\0'};
      setcchar(&run[static_cast<size_t>(run_length++)], wc, video_attributes(c.attr, col, row),
               pair_for(c.attr), nullptr);
    }
    put_run();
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

std::string in_terminal_charset(const std::string& utf8) {
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return utf8;
  std::string out;
  cp437::for_each_code_point(utf8, [&out](char32_t c) {
    char buf[MB_LEN_MAX];
    std::mbstate_t state{};
    const size_t n = std::wcrtomb(buf, static_cast<wchar_t>(c), &state);
    if (n == static_cast<size_t>(-1))
      out += ascii_stand_in(c);
    else
      out.append(buf, n);
  });
  return out;
}

void TerminalDisplay::finish(const Screen& last) {
  if (finished_) return;
  finished_ = true;
  key_protocol_pop();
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
      out += in_terminal_charset(cp437::to_utf8(c.ch));
    }
    out += "\033[0m\n";
  }
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace platform
