#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <curses.h>

#include "platform/console/display.h"

namespace platform {

// The cell screen on a real terminal through ncursesw: 16 text and 8 background colours,
// only changed cells sent, a German request to enlarge a terminal below 80x25.
enum class ColourDepth { none, eight, sixteen };

// Cells of one attribute inside one area of the screen (1-based, corners included) that
// only their colour sets apart.
struct MarkedArea {
  uint8_t attr;
  int left, top, right, bottom;
};

// UTF-8 text in the terminal's character set (the locale's): as it is in UTF-8; in an
// 8-bit set, characters it lacks as ASCII stand-ins (a box's lines as - | +).
std::string in_terminal_charset(const std::string& utf8);

// The terminal library could not set up the terminal: the program ends with this line.
struct TerminalUnusable {
  std::string message;
};

class TerminalDisplay final : public Display {
 public:
  // reverse_without_colour: the cells that a terminal without colours shows in reverse
  // video, because only their colour sets them apart. Throws TerminalUnusable when the
  // terminal library cannot start.
  TerminalDisplay(const std::string& terminal_type, std::vector<MarkedArea> reverse_without_colour);
  ~TerminalDisplay() override;
  void present(const Screen& screen) override;
  bool usable() const override { return usable_; }
  int wake_fd() const override;
  // Ends the terminal session and leaves the last screen on the terminal's normal screen.
  void finish(const Screen& last_screen);

 private:
  void check_size();
  void draw_too_small();
  short pair_for(uint8_t attr) const;
  attr_t video_attributes(uint8_t attr, int col, int row) const;

  std::array<Cell, kCols * kRows> shown_{};
  bool shown_valid_ = false;
  bool usable_ = true;
  bool finished_ = false;
  bool utf8_ = true;  // the terminal's character set; else an 8-bit one of the locale
  // For each code whose character the 8-bit set lacks: its line-drawing or ASCII stand-in.
  std::array<chtype, 256> stand_in_{};
  ColourDepth depth_ = ColourDepth::none;
  std::vector<MarkedArea> reverse_without_colour_;
  uint64_t shown_version_ = ~0ull;
  ::SCREEN* screen_ = nullptr;  // the ncurses session
};

}  // namespace platform
