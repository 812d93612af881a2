/*
 * Checks the editor's handling of single key presses. Each test puts a melody into the global
 * store with show_melody, giving the index of the current line, then types key codes and runs the
 * editor's input once per press. Results are read from the same store (no and la for the lines, z
 * for the current index, zmax for the last one) and from the simulated screen and speaker. As zmax
 * is an index, ten lines give zmax 9.
 */
#include <gtest/gtest.h>

#include "editor/eingabe.h"
#include "model/store.h"
#include "screens/editor_screen.h"
#include "support/test_platform.h"

using namespace testing_support;
using namespace model;

namespace {

// The codes must be queued before eingabe runs. One call handles one key, even one that has two
// codes.
screens::Result press(TestPlatform& p, const std::vector<uint8_t>& k) {
  p.keys.type(k);
  return editor::eingabe();
}

}  // namespace

// Note 0 is the pause and 1 to 36 are pitches, so Down stops at 1 and does not slide into a pause.
// Lengths 0 to 9 form pairs, even ones dotted (shown as _V), odd ones plain: Left and Right step
// by 2 and keep the dot, as from 6 to 8, while V swaps within the pair, 5 to 4 and back.
TEST(Editor, KeysChangeTheCurrentLineWithinTheirLimits) {
  const struct {
    const char* what;
    int note, length;
    std::vector<uint8_t> key;
    int want_note, want_length;
    const char* shown;  // the current row of the note window afterwards (columns 20 to 33)
  } cases[] = {
      {"Up", 19, 5, key::Up, 20, 5, "G       1/4   "},
      {"Up at H_h", 36, 5, key::Up, 36, 5, "H  _h   1/4   "},
      {"Up on pause", 0, 5, key::Up, 0, 5, "Pause   1/4   "},
      {"Down", 19, 5, key::Down, 18, 5, "F       1/4   "},
      {"Down at C_t", 1, 5, key::Down, 1, 5, "C  _t   1/4   "},
      {"Down on pause", 0, 5, key::Down, 0, 5, "Pause   1/4   "},
      {"Right dotted", 6, 6, key::Right, 6, 8, "F  _t   1/16_V"},
      {"Right plain", 6, 7, key::Right, 6, 9, "F  _t   1/16  "},
      {"Right at 8", 6, 8, key::Right, 6, 8, "F  _t   1/16_V"},
      {"Right at 9", 6, 9, key::Right, 6, 9, "F  _t   1/16  "},
      {"Left dotted", 6, 2, key::Left, 6, 0, "F  _t   1   _V"},
      {"Left plain", 6, 3, key::Left, 6, 1, "F  _t   1     "},
      {"Left at 0", 6, 0, key::Left, 6, 0, "F  _t   1   _V"},
      {"Left at 1", 6, 1, key::Left, 6, 1, "F  _t   1     "},
      {"V plain", 19, 5, {'V'}, 19, 4, "Fis     1/4 _V"},
      {"v dotted", 19, 4, {'v'}, 19, 5, "Fis     1/4   "},
      {"P on note", 22, 5, {'p'}, 0, 5, "Pause   1/4   "},
      {"P on pause", 0, 5, {'P'}, 19, 5, "Fis     1/4   "},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    p.show_melody({{c.note, c.length}}, 0);
    EXPECT_EQ(press(p, c.key), screens::Result::keep_waiting) << c.what;
    EXPECT_EQ(no[0], c.want_note) << c.what;
    EXPECT_EQ(la[0], c.want_length) << c.what;
    // All 14 columns are compared, blanks included, so leftovers of a longer earlier text would
    // show up.
    EXPECT_EQ(p.text_at(20, 17, 14), c.shown) << c.what;
    EXPECT_EQ(p.fg(20, 17), kWhite) << c.what;
    EXPECT_EQ(p.refusal_beeps(), 0) << c.what;
  }
}

TEST(Editor, PauseOffAlwaysGivesTheDefaultNote) {
  TestPlatform p;
  p.show_melody({{22, 5}}, 0);
  press(p, {'P'});
  press(p, {'P'});
  // The pitch from before the pause is not restored: 22 became 0, then 19.
  EXPECT_EQ(no[0], 19);
}

TEST(Editor, MovingBetweenLinesStopsSilentlyAtBothEnds) {
  TestPlatform p;
  p.show_melody({{1, 1}, {2, 3}, {3, 5}}, 0);
  press(p, key::PgUp);
  EXPECT_EQ(z, 0);
  press(p, key::PgDn);
  press(p, key::PgDn);
  // Index 2 is already the last of three lines, so this press must leave z alone.
  press(p, key::PgDn);
  EXPECT_EQ(z, 2);
  EXPECT_TRUE(p.shows(55, 18, "3   "));
  EXPECT_TRUE(p.shows(20, 17, "D  _t"));
  press(p, key::PgUp);
  EXPECT_EQ(z, 1);
  EXPECT_TRUE(p.shows(20, 17, "Cis_t"));
  EXPECT_EQ(p.speaker.events.size(), 0u);
}

TEST(Editor, EnterAppendsADefaultLineAfterTheLastWhicheverIsCurrent) {
  TestPlatform p;
  std::vector<std::pair<int, int>> ten(10, {22, 7});
  p.show_melody(ten, 2);
  press(p, key::Enter);
  EXPECT_EQ(zmax, 10);
  EXPECT_EQ(z, 10);
  EXPECT_EQ(no[10], 19);
  EXPECT_EQ(la[10], 5);
  // Row 18 shows the current line counted from 1, row 19 the number of lines; index 10 gives 11 in
  // both.
  EXPECT_TRUE(p.shows(55, 18, "11  "));
  EXPECT_TRUE(p.shows(55, 19, "11  "));
  EXPECT_TRUE(p.shows(20, 17, "Fis     1/4   "));
}

TEST(Editor, InsPutsTheDefaultLineBeforeTheCurrentOne) {
  TestPlatform p;
  p.show_melody({{1, 1}, {2, 3}}, 0);
  press(p, key::Ins);
  EXPECT_EQ(zmax, 2);
  EXPECT_EQ(z, 0);
  EXPECT_EQ((std::vector<int>{no[0], no[1], no[2]}), (std::vector<int>{19, 1, 2}));
  EXPECT_EQ((std::vector<int>{la[0], la[1], la[2]}), (std::vector<int>{5, 1, 3}));
  EXPECT_TRUE(p.shows(55, 18, "1   "));
  EXPECT_TRUE(p.shows(55, 19, "3   "));
  // In the middle: the old current line follows the new one.
  press(p, key::PgDn);
  // The lines are now 19, 1, 2 and z is 2, so Ins moves note 2 to index 3.
  press(p, key::PgDn);
  press(p, key::Ins);
  EXPECT_EQ((std::vector<int>{no[0], no[1], no[2], no[3]}), (std::vector<int>{19, 1, 19, 2}));
  EXPECT_EQ(z, 2);
}

TEST(Editor, FullMelodyRefusesEnterAndInsWithEightBeeps) {
  TestPlatform p;
  p.show_melody(std::vector<std::pair<int, int>>(224, {10, 9}), 5);
  press(p, key::Enter);  // 224 lines: still one more
  EXPECT_EQ(zmax, 224);
  EXPECT_EQ(p.short_beeps(), 0);
  press(p, key::Enter);
  press(p, key::Ins);
  EXPECT_EQ(zmax, 224);
  EXPECT_EQ(p.short_beeps(), 16);
  EXPECT_TRUE(p.shows(55, 19, "225 "));
}

TEST(Editor, DelRemovesTheCurrentLineAndStartsANewMelodyAtTheFirst) {
  {
    TestPlatform p;
    p.show_melody({{22, 5}}, 0);
    press(p, key::Del);  // the only line stays
    EXPECT_EQ(zmax, 0);
    EXPECT_EQ(p.speaker.events.size(), 0u);
  }
  {
    TestPlatform p;
    p.show_melody({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, 1);
    rest = "abc.lid";
    press(p, key::Del);  // line 2 of 5
    EXPECT_EQ(zmax, 3);
    EXPECT_EQ(z, 0);
    EXPECT_EQ((std::vector<int>{no[0], no[1], no[2], no[3]}), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(p.shows(36, 2, "Probieren Sie die Note Fis und die"));
  }
  {
    TestPlatform p;
    p.show_melody({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, 4);
    rest = "abc.lid";
    press(p, key::Del);  // line 5 of 5
    EXPECT_EQ(zmax, 3);
    EXPECT_EQ(z, 3);
    EXPECT_EQ(rest, "abc.lid");
    EXPECT_TRUE(p.shows(55, 18, "4   "));
  }
}

// The display is 16 minus r_ges, so 15 shows as 1 and 50 as -34. Values that start outside the
// range land on the nearer limit: -7 gives 1, 200 gives 50.
TEST(Editor, TempoKeysStayBetweenOneAndFifty) {
  const struct {
    int from;
    uint8_t key;
    int to;
    const char* shown;
  } cases[] = {
      {16, 'S', 15, "1  "}, {2, 's', 1, "15 "},   {1, 'S', 1, "15 "},   {-7, 'S', 1, "15 "},
      {16, 'L', 17, "-1 "}, {49, 'l', 50, "-34"}, {50, 'L', 50, "-34"}, {200, 'L', 50, "-34"},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    p.show_melody({{19, 5}}, 0);
    r_ges = static_cast<int16_t>(c.from);
    press(p, {c.key});
    EXPECT_EQ(r_ges, c.to) << c.from << " " << c.key;
    EXPECT_EQ(p.text_at(73, 13, 3), c.shown) << c.from << " " << c.key;
  }
}

TEST(Editor, RefusedKeysBeepOnceAndChangeNothing) {
  const std::vector<std::vector<uint8_t>> refused = {key::F1,    key::Home, key::End, {'7'},
                                                     key::Space, {3},       {'x'}};
  for (const auto& k : refused) {
    TestPlatform p;
    p.show_melody({{19, 5}, {20, 7}}, 1);
    EXPECT_EQ(press(p, k), screens::Result::keep_waiting);
    EXPECT_EQ(p.refusal_beeps(), 1) << int(k.back());
    // One refusal beep accounts for two speaker events, so this rules out any further sound.
    EXPECT_EQ(p.speaker.events.size(), 2u);
    EXPECT_EQ(zmax, 1);
    EXPECT_EQ(z, 1);
    EXPECT_EQ(no[1], 20);
    EXPECT_EQ(p.keys.left(), 0u);  // both codes of an extended key were read
  }
}

TEST(Editor, EscQuits) {
  TestPlatform p;
  p.show_melody({{19, 5}}, 0);
  EXPECT_EQ(press(p, key::Esc), screens::Result::quit);
}
