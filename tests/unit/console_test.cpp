#include <gtest/gtest.h>

#include "platform/console/cp437.h"
#include "platform/console/screen.h"
#include "platform/console/too_small_notice.h"
#include "platform/dos.h"
#include "support/test_platform.h"

using platform::Screen;

namespace {
std::string text(const Screen& s, int col, int row, int len) {
  std::string out;
  for (int c = col; c < col + len; ++c) out += platform::cp437::to_utf8(s.cell(c, row).ch);
  return out;
}
}  // namespace

TEST(Console, ClearFillsWindowInBackgroundAndHomesCursor) {
  Screen s;
  s.textcolor(14);
  s.textbackground(12);  // only the low three bits count: red
  s.window(10, 5, 20, 7);
  s.clrscr();
  EXPECT_EQ(s.cell(10, 5).attr, 0x4E);
  EXPECT_EQ(s.cell(20, 7).attr, 0x4E);
  EXPECT_EQ(s.cell(9, 5).attr, 0x07);
  EXPECT_EQ(s.cell(21, 7).attr, 0x07);
  EXPECT_EQ(s.cursor_col(), 10);
  EXPECT_EQ(s.cursor_row(), 5);
}

TEST(Console, LineFeedKeepsColumnCarriageReturnAndBackspaceMoveInRow) {
  Screen s;
  s.window(3, 2, 10, 4);
  s.clrscr();
  s.cputs("ab\nc");
  EXPECT_EQ(text(s, 3, 2, 2), "ab");
  EXPECT_EQ(text(s, 5, 3, 1), "c");
  s.cputs("\rX\b\bY");  // code 8 never goes left of the first column
  EXPECT_EQ(text(s, 3, 3, 3), "Y c");
}

TEST(Console, WritingTheLastColumnWrapsAndTheLastCellScrolls) {
  Screen s;
  s.window(3, 2, 6, 3);  // 4 columns, 2 rows
  s.clrscr();
  s.cputs("abcdefgh");  // fills both rows; the last cell moves down and scrolls
  EXPECT_EQ(text(s, 3, 2, 4), "efgh");
  EXPECT_EQ(text(s, 3, 3, 4), "    ");
  EXPECT_EQ(s.cursor_col(), 3);
  EXPECT_EQ(s.cursor_row(), 3);
  // A one-row window that is one column wider keeps the corner cell on screen.
  s.window(1, 25, 17, 25);
  s.gotoxy(16, 1);
  s.cputs("╝");
  EXPECT_EQ(text(s, 16, 25, 1), "╝");
}

TEST(Console, Cp437TextAndArrowsFromPercentC) {
  testing_support::TestPlatform p;
  dos::cprintf("Tonlänge %c %c", 24, 25);
  const Screen& s = p.screen();
  EXPECT_EQ(s.cell(5, 1).ch, 0x84);  // ä
  EXPECT_EQ(text(s, 1, 1, 12), "Tonlänge ↑ ↓");
  EXPECT_EQ(platform::cp437::from_utf8("ÄÖÜß─║"), "\x8E\x99\x9A\xE1\xC4\xBA");
}

TEST(Console, InvalidWindowAndPositionAreIgnored) {
  Screen s;
  s.window(5, 5, 10, 10);
  s.window(0, 1, 81, 25);
  EXPECT_EQ(s.current_window().left, 5);
  s.gotoxy(7, 1);  // outside the 6-column window
  EXPECT_EQ(s.wherex(), 1);
}

TEST(Console, StandardOutputKeepsColoursAndStartsNewLines) {
  Screen s;
  s.textcolor(0);
  s.textbackground(7);
  s.clrscr();
  s.stdout_write("\r\n\n  Status: %X\n  x");
  EXPECT_EQ(text(s, 3, 3, 8), "Status: ");
  EXPECT_EQ(s.cell(3, 3).attr, 0x70);
  EXPECT_EQ(text(s, 3, 4, 1), "x");
}

// However small the window, the notice keeps its way out: the ESC line, broken to the
// width, at the bottom; what gives way is the empty line, then the lines above it.
TEST(TooSmallNotice, KeepsItsEscLineInEveryWindow) {
  const struct {
    int cols, rows;
    std::vector<std::wstring> lines;
  } cases[] = {
      {80,
       24,
       {L"Das Terminal ist zu klein.", L"Bitte auf mindestens 80 x 25 Zeichen vergrößern",
        L"(jetzt 80 x 24).", L"Das Programm geht dann sofort weiter.", L"",
        L"ESC beendet das Programm sofort (ohne Speichern)."}},
      {80,
       5,
       {L"Das Terminal ist zu klein.", L"Bitte auf mindestens 80 x 25 Zeichen vergrößern",
        L"(jetzt 80 x 5).", L"Das Programm geht dann sofort weiter.",
        L"ESC beendet das Programm sofort (ohne Speichern)."}},
      {30,
       6,
       {L"Das Terminal ist zu klein.", L"Bitte auf mindestens 80 x 25", L"Zeichen vergrößern",
        L"(jetzt 30 x 6).", L"ESC beendet das Programm", L"sofort (ohne Speichern)."}},
      {48,
       3,
       {L"Das Terminal ist zu klein.", L"ESC beendet das Programm sofort (ohne", L"Speichern)."}},
      {20, 3, {L"ESC beendet das", L"Programm sofort", L"(ohne Speichern)."}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::too_small_notice(c.cols, c.rows), c.lines) << c.cols << " x " << c.rows;
}
