/*
 * Runs the program's own code inside the test process on the installed test platform. The
 * constructor clears the melody store and selects simulated ports; tests then either script keys
 * and call run_program, or draw a screen directly with show_editor or show_melody. The checks read
 * the screen's cells back as UTF-8 text and colours.
 */
#include "support/test_platform.h"

#include <gtest/gtest.h>

#include "model/store.h"
#include "platform/console/cp437.h"
#include "platform/serial/com_ports.h"
#include "program/program.h"
#include "screens/editor_screen.h"
#include "sim/sim_port.h"

namespace testing_support {

TestPlatform::TestPlatform() {
  model::store_clear();
  sim::use_simulated_ports();
}
// Ports that the COM table opened run on this platform's clock: they close with it.
TestPlatform::~TestPlatform() { platform::serial::close_com_ports(); }

std::string TestPlatform::text_at(int col, int row, int len) const {
  std::string s;
  for (int c = col; c < col + len && c <= platform::kCols; ++c)
    s += platform::cp437::to_utf8(screen().cell(c, row).ch);
  return s;
}

::testing::AssertionResult TestPlatform::shows(int col, int row, std::string_view expected) const {
  // Counts glyphs, not bytes: "ä" is two bytes in UTF-8 but one cell. Text expected beyond the
  // right edge never matches, as text_at stops at the last column.
  const int len = static_cast<int>(platform::cp437::from_utf8(expected).size());
  const std::string actual = text_at(col, row, len);
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "at column " << col << ", row " << row << " the screen shows \"" << actual
         << "\", not \"" << expected << "\"";
}

::testing::AssertionResult TestPlatform::shows_cells(std::initializer_list<Cells> table) const {
  bool ok = true;
  // Mismatches are collected instead of returning at the first, so one run shows them all.
  auto failure = ::testing::AssertionFailure();
  for (const Cells& c : table) {
    if (auto text = shows(c.col, c.row, c.text); !text) {
      ok = false;
      failure << "\n" << text.message();
    }
    if (c.fg != kAny && fg(c.col, c.row) != c.fg) {
      ok = false;
      failure << "\nat column " << c.col << ", row " << c.row << " the text colour is "
              << fg(c.col, c.row) << ", not " << c.fg;
    }
    if (c.bg != kAny && bg(c.col, c.row) != c.bg) {
      ok = false;
      failure << "\nat column " << c.col << ", row " << c.row << " the background is "
              << bg(c.col, c.row) << ", not " << c.bg;
    }
  }
  return ok ? ::testing::AssertionSuccess() : failure;
}

int TestPlatform::beeps_of_ms(int ms) const {
  int count = 0;
  const auto& e = speaker.events;
  // A beep is an 800 Hz event directly followed by silence exactly ms later: 300 ms needs a gap of
  // 300000 µs. A tone still sounding at the end has no following event and is not counted.
  for (size_t i = 0; i + 1 < e.size(); ++i)
    if (e[i].hz == 800 && e[i + 1].hz == 0 && e[i + 1].t_us - e[i].t_us == ms * 1000) ++count;
  return count;
}

int TestPlatform::run_program() {
  try {
    return program::tuergong_main();
  } catch (const platform::NothingScheduled&) {
    ADD_FAILURE() << "the program waited for a key that the test did not script";
    return -1;
  }
}

void TestPlatform::show_editor() {
  model::rest.clear();
  model::neu = 0;
  model::co = '1';
  screens::Bild1();
  screens::Bild2();
  screens::Bild3();
}

void TestPlatform::show_melody(const Lines& lines, int current, int tempo) {
  show_editor();
  // The lines and the current index z must be in place before the note window and counters are
  // drawn from them.
  store_melody(lines, tempo);
  model::z = static_cast<int16_t>(current);
  screens::fenster();
  screens::nummer();
}

}  // namespace testing_support
