// The test platform: the program's screen without a terminal, scripted keys, a virtual
// clock and a recording speaker. The melody store starts zeroed as at program start.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/virtual_clock.h"
#include "platform/console/colours.h"
#include "platform/platform.h"
#include "platform/sound/recording_speaker.h"
#include "support/melody.h"
#include "support/script_keyboard.h"

namespace testing_support {
using namespace platform::colours;

// One run of expected screen cells: the text from (col, row), and the text and background
// colour of its first cell where given (kAny: not looked at).
inline constexpr int kAny = -1;
struct Cells {
  int col, row;
  std::string_view text;
  int fg = kAny, bg = kAny;
};

struct TestPlatform {
  TestPlatform();
  ~TestPlatform();

  platform::VirtualClock clock;
  ScriptKeyboard keys{clock};
  platform::RecordingSpeaker speaker{clock};
  platform::Installation installation{clock, keys, speaker};

  const platform::Screen& screen() const { return platform::sys().screen; }
  std::string row(int r) const { return screen().row_text(r); }
  // Text of a row from column `col`, `len` glyphs long.
  std::string text_at(int col, int row, int len) const;
  // The screen holds `expected` from (col, row): compares as many glyphs as it has.
  ::testing::AssertionResult shows(int col, int row, std::string_view expected) const;
  // Every run of the table as expected; the message names each one that is not.
  ::testing::AssertionResult shows_cells(std::initializer_list<Cells> table) const;
  int fg(int col, int row) const { return screen().cell(col, row).attr & 0x0F; }
  int bg(int col, int row) const { return (screen().cell(col, row).attr >> 4) & 0x07; }
  // Refusal beeps (800 Hz, 300 ms) and short beeps (800 Hz, 100 ms) heard so far.
  int refusal_beeps() const { return beeps_of_ms(300); }
  int short_beeps() const { return beeps_of_ms(100); }
  int beeps_of_ms(int ms) const;
  // Runs the whole program with the keys scripted so far; fails the test if it waits
  // for a key that never comes.
  int run_program();
  // Draws the first editor screen as the main loop does after the space bar.
  void show_editor();
  // The first editor screen, then a melody of the given lines at the tempo with line
  // `current` current, its note window and counters drawn.
  void show_melody(const Lines& lines, int current, int tempo = 16);
};

}  // namespace testing_support
