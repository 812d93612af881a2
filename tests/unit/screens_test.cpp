/*
 * Runs the program or single editor screens against a test platform, then checks the text, colours
 * and cursor left in its screen cells. Some tests queue keys and let run_program use them up;
 * others draw the editor with show_editor, set the model's globals and call one redraw function.
 * Those globals (z, zmax, no, la, r_ges, rest) are the only input the redraw functions get here,
 * so they must be set after show_editor and before the redraw.
 */
#include <gtest/gtest.h>

#include "model/store.h"
#include "model/tables.h"
#include "screens/editor_screen.h"
#include "support/test_platform.h"

using namespace testing_support;
using namespace model;

TEST(Program, TitleScreenRefusesOtherKeysAndStartsWithSpace) {
  TestPlatform p;
  p.keys.type(key::F5);
  p.keys.type({'x'});
  p.keys.type(key::Space);
  // Space leads into the editor, so this Esc is what ends the editor and lets run_program return.
  p.keys.type(key::Esc);
  EXPECT_EQ(p.run_program(), 0);
  EXPECT_EQ(p.refusal_beeps(), 2);  // one each for F5 (both codes) and x
  EXPECT_EQ(r_ges, 16);             // the editor ran: the melody reset happened
}

TEST(Program, TitleScreenShowsBannerHintsAndExample) {
  TestPlatform p;
  // Esc comes only at 1000 ms, so the title screen is still standing when the clock source below
  // looks at it at 500 ms.
  p.keys.at_ms(1000, key::Esc);
  // The source asks for one event at 500 ms and from then on reports kForever, so it schedules
  // nothing more.
  p.clock.add_source(
      {[&] { return p.clock.now_us() < 500'000 ? 500'000 : platform::kForever; },
       [&](int64_t t) {
         if (t != 500'000) return;
         EXPECT_EQ(p.text_at(1, 1, 80), "       " + std::string(66, '*') + "       ");
         // Positions are column first, then row: {68, 20} is column 68 on row 20.
         EXPECT_TRUE(p.shows_cells({
             {8, 3, "*         DIESE SICH ANHÖREN, KORRIGIEREN UND ALS DATEI          *"},
             {1, 1, "", kAny, kRed},
             {8, 1, "", kWhite},
             {8, 9, "Die Files ", kBlue, kLightGray},
             {8, 18, "Im Prg. eingestellt "},
             {58, 19, "     <─── KURZ-INFO-"},
             {68, 20, "BEISPIEL"},
             {8, 24, "(Leertaste / Space)", kYellow},
             {22, 25, "(ESC)"},
         }));
         EXPECT_FALSE(p.screen().cursor_visible());
       }});
  EXPECT_EQ(p.run_program(), 0);
  EXPECT_EQ(r_ges, 0);  // ESC on the title screen: the melody reset never happened
}

TEST(Program, ExitScreenStandsWhereTheProgramLeavesIt) {
  TestPlatform p;
  p.keys.type(key::Esc);
  p.run_program();
  // Columns 1 to 21 are blank and the text begins at column 22, which pins its left edge.
  EXPECT_EQ(p.text_at(1, 12, 21), std::string(21, ' '));
  EXPECT_NE(p.text_at(22, 12, 10), std::string(10, ' '));
  EXPECT_NE(p.text_at(18, 15, 10), std::string(10, ' '));
  for (int row : {1, 11, 13, 14, 16, 24, 25}) EXPECT_EQ(p.row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(p.screen().cursor_row(), 25);
  EXPECT_EQ(p.screen().cursor_col(), 1);
  EXPECT_TRUE(p.screen().cursor_visible());
}

TEST(EditorScreen, FirstScreenShowsLegendDefaultLineAndCounters) {
  TestPlatform p;
  p.show_editor();
  EXPECT_TRUE(p.shows_cells({
      {6, 1, "F2", kYellow},
      {9, 1, "-Anhören mit eingebautem"},
      {48, 10, "S -Schneller"},
      {48, 13, "Geschwindigkeitswert ──>"},
      {4, 15, "NOTE", kRed},
      {36, 15, "TONLÄNGE"},
      {63, 15, "Die Noteneinträg."},
      {51, 16, "← →"},
      {11, 17, "↑ ↓ ───>"},
      {35, 17, "<───┐"},
      {39, 18, "└── Zeilen-Nr.: "},
      {67, 18, "Bild↑ Bild↓"},
      {36, 19, "Ges.-Zeilenanzahl:"},
      {2, 20, "Entf   -Löschen"},
      {45, 21, "V -Tonverlängerung ein/aus"},
      {41, 23, "Space -Das Anhören stoppen auf Zeile"},
      {43, 24, "ESC -Programm beenden"},
      {10, 24, "hinzufügt / angehängt."},
  }));
  // The note window: one line on row 17 in white, the other rows blank on black.
  EXPECT_TRUE(p.shows_cells({
      {20, 17, "Fis     1/4   ", kWhite},
      {19, 9, "", kAny, kBlack},
      {34, 22, "", kAny, kBlack},
  }));
  // The window covers screen rows 9 to 22; row 17 is skipped because it holds the only line.
  for (int row = 9; row <= 22; ++row) {
    if (row == 17) continue;
    EXPECT_EQ(p.text_at(19, row, 16), std::string(16, ' ')) << row;
  }
  EXPECT_TRUE(p.shows_cells({
      {55, 18, "1   ", kBrown},
      {55, 19, "1   "},
      {73, 13, "0  "},
  }));
  // The new-melody panel.
  EXPECT_TRUE(p.shows_cells({
      {54, 1, "INFO", kLightRed},
      {35, 1, "", kAny, kCyan},
      {36, 8, "einfügen oder die Zeile löschen.", kRed},
  }));
}

TEST(EditorScreen, LoadedMelodyPanelNamesTheSource) {
  TestPlatform p;
  p.show_editor();
  rest = "abc.lid";
  screens::Bild3a();
  EXPECT_TRUE(p.shows_cells({
      {36, 2, "Es ist das File: abc.lid geladen."},
      {53, 2, "", kLightGreen},
      {61, 2, "", kRed},
      {40, 6, "Entf", kYellow},
      {36, 8, "jetzige Melodie hier im Prg. überschrieben"},
  }));
}

TEST(EditorScreen, NoteWindowShowsEightLinesAboveAndFiveBelow) {
  const struct {
    int lines, current;
    int first_row, last_row;  // window rows 1..14 that show a line
    int first_line;           // line number (from 1) on the first such row
  } cases[] = {
      {20, 0, 9, 14, 1},
      {31, 30, 1, 9, 23},
      {20, 10, 1, 14, 3},
      {1, 0, 9, 9, 1},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    p.show_editor();
    zmax = static_cast<int16_t>(c.lines - 1);
    for (int i = 0; i < c.lines; ++i) {
      // Neighbouring lines get different notes and lengths, so a window shifted by one row fails
      // the comparison.
      no[i] = static_cast<uint8_t>(i % 37);
      la[i] = static_cast<uint8_t>(i % 10);
    }
    z = static_cast<int16_t>(c.current);
    screens::fenster();
    for (int row = 1; row <= 14; ++row) {
      const int screen_row = 8 + row;
      if (row < c.first_row || row > c.last_row) {
        EXPECT_EQ(p.text_at(20, screen_row, 13), std::string(13, ' ')) << c.lines << " row " << row;
        continue;
      }
      // Turns the window row into an index from 0. For the case {31, 30}, row 9 gives 23 - 1 + 8 =
      // 30, the current line.
      const int line = c.first_line - 1 + (row - c.first_row);
      EXPECT_EQ(p.text_at(20, screen_row, 5), model::note[line % 37]) << c.lines << " row " << row;
      EXPECT_EQ(p.text_at(28, screen_row, 6), model::laenge[line % 10])
          << c.lines << " row " << row;
      EXPECT_EQ(p.fg(20, screen_row), line == c.current ? kWhite : kLightBlue)
          << c.lines << " row " << row;
    }
  }
}

TEST(EditorScreen, CountersReplaceWiderNumbersCleanly) {
  TestPlatform p;
  p.show_editor();
  // z and zmax count from 0 and are shown plus one, so 224 appears as 225.
  z = 224;
  zmax = 224;
  r_ges = 50;
  screens::nummer();
  EXPECT_TRUE(p.shows(55, 18, "225 "));
  // The speed shown is 16 - r_ges: 50 gives -34, 16 gives 0 and 255 gives -239.
  EXPECT_TRUE(p.shows(73, 13, "-34"));
  z = 0;
  zmax = 0;
  r_ges = 16;
  screens::nummer();
  // The trailing blanks are part of the check: without them, leftover digits of 225 would go
  // unnoticed.
  EXPECT_TRUE(p.shows(55, 18, "1   "));
  EXPECT_TRUE(p.shows(55, 19, "1   "));
  EXPECT_TRUE(p.shows(73, 13, "0  "));
  r_ges = 255;  // from a foreign file: shown whole, and gone again without a trace
  screens::nummer();
  EXPECT_TRUE(p.shows(73, 13, "-239"));
  r_ges = 16;
  screens::nummer();
  EXPECT_TRUE(p.shows(73, 13, "0       "));
}

// The keys change the melody before the redraw: afterwards there is a second line (zmax 1) and
// r_ges has gone from 16 to 15. If drawing the editor again also reset the melody, r_ges would be
// back at 16.
TEST(Program, RedrawAfterASubProgramKeepsTheMelody) {
  TestPlatform p;
  p.keys.type(key::Space);
  p.keys.type(key::Enter);
  p.keys.type(key::Up);
  p.keys.type({'s'});
  p.keys.type(key::F5);  // a sub-program: the whole editor screen is drawn again
  // Two Esc are needed, one to leave the sub-program and one to end the editor.
  p.keys.type(key::Esc);
  p.keys.type(key::Esc);
  p.clock.add_source({[] { return platform::kForever; }, [](int64_t) {}});
  EXPECT_EQ(p.run_program(), 0);
  EXPECT_EQ(zmax, 1);
  EXPECT_EQ(no[1], 20);
  EXPECT_EQ(r_ges, 15);
  EXPECT_EQ(neu, 1);
}
