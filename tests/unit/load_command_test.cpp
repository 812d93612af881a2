/*
 * Drives the editor's F4 load command from key press to redrawn screen, on a scripted keyboard and
 * temporary drives. The tests queue their keys first, because one call of editor::eingabe() then
 * runs the command to its end. Afterwards they compare the melody globals, the name in rest, the
 * screen rows and the key codes left over. For loads that must change nothing, a snapshot of the
 * melody is taken before the call. The file builder checks nothing, so it makes valid and refused
 * files alike.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/eingabe.h"
#include "files/load_command.h"
#include "model/store.h"
#include "screens/editor_screen.h"
#include "support/temp_drives.h"
#include "support/test_platform.h"

using namespace testing_support;
using namespace model;

namespace {

// The bytes of a melody file: z, zmax, r_ges (16 bits, low byte first), notes, lengths.
std::vector<uint8_t> melody_file(int current, const std::vector<std::pair<int, int>>& lines,
                                 int tempo) {
  // zmax is an index, not a count: twelve lines give 11, stored as the bytes 0B 00.
  const int last = static_cast<int>(lines.size()) - 1;
  std::vector<uint8_t> b = {static_cast<uint8_t>(current), static_cast<uint8_t>(current >> 8),
                            static_cast<uint8_t>(last),    static_cast<uint8_t>(last >> 8),
                            static_cast<uint8_t>(tempo),   static_cast<uint8_t>(tempo >> 8)};
  // Two passes, since all notes come before the first length: twelve lines take 6 + 12 + 12 = 30
  // bytes.
  for (const auto& l : lines) b.push_back(static_cast<uint8_t>(l.first));
  for (const auto& l : lines) b.push_back(static_cast<uint8_t>(l.second));
  return b;
}

// A copy of both whole arrays, so a comparison also notices a change in entries behind the last
// line. The name in rest is not part of it and is checked separately.
struct Melody {
  std::array<uint8_t, kLineSlots> no, la;
  int16_t z, zmax, r_ges;
  bool operator==(const Melody&) const = default;
};
Melody melody_now() { return {model::no, model::la, model::z, model::zmax, model::r_ges}; }

// The editor with a three-line melody whose source is named "alt.lid".
void editor_with_melody(TestPlatform& p) {
  p.show_editor();
  // Index 2 is the last of three lines, so the pair set at index 3 lies outside the melody.
  zmax = 2;
  z = 1;
  r_ges = 20;
  no[0] = 13, no[1] = 15, no[2] = 0;
  la[0] = 5, la[1] = 5, la[2] = 3;
  no[3] = 7, la[3] = 7;  // behind the last line
  rest = "alt.lid";
}

// F4 and the browser's keys in the editor, then the main loop's redraw of the whole
// editor screen.
screens::Result load_and_redraw(TestPlatform& p,
                                const std::vector<std::vector<uint8_t>>& browser_keys) {
  // F4 has to be queued ahead of the browser's keys: the editor and the browser read from the same
  // queue in one call.
  p.keys.type(key::F4);
  for (const auto& k : browser_keys) p.keys.type(k);
  const screens::Result code = editor::eingabe();
  neu = 1;
  screens::Bild1();
  screens::Bild2();
  // The name decides which screen is drawn. The Escape test depends on this, expecting the "Es ist
  // das File: " line only when rest is not empty.
  if (rest.empty())
    screens::Bild3();
  else
    screens::Bild3a();
  return code;
}

// Rows count from 1, and each is searched by itself, so a text that wraps onto the next row is not
// found.
bool screen_has(const TestPlatform& p, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (p.row(r).find(text) != std::string::npos) return true;
  return false;
}

// Strips the right-hand padding only. The five leading blanks stay and belong to the expected
// texts, while a blank row becomes an empty string.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

TEST(Load, FileSavedOnLineSixOfTwelveAtTempoTwelve) {
  TestPlatform p;
  TempDrives d;
  std::vector<std::pair<int, int>> lines;
  // Notes run 1, 4, 7 up to 34 and are all different, so an entry loaded into the wrong line would
  // be noticed; the lengths run 0 to 9, then 0 and 1.
  for (int i = 0; i < 12; ++i) lines.push_back({1 + 3 * i, i % 10});
  d.make_dir("LIEDER");
  d.write_file("LIEDER/LIED.LID", melody_file(5, lines, 12));
  d.start_in("LIEDER");
  editor_with_melody(p);
  EXPECT_EQ(load_and_redraw(p, {key::Down, key::Down, key::Enter}), screens::Result::redraw);
  EXPECT_EQ(files::ergebnis.str(), "C:\\LIEDER\\lied.lid");
  EXPECT_EQ(z, 5);
  EXPECT_EQ(zmax, 11);
  EXPECT_EQ(r_ges, 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(no[i], lines[i].first) << i;
    EXPECT_EQ(la[i], lines[i].second) << i;
  }
  EXPECT_EQ(rest.str(), "lied.lid");
  // z counts from 0 and the screen from 1, so z = 5 appears as 6.
  EXPECT_TRUE(p.shows(55, 18, "6   "));
  EXPECT_TRUE(p.shows(55, 19, "12  "));
  EXPECT_TRUE(p.shows(73, 13, "4 "));
  EXPECT_TRUE(screen_has(p, "Es ist das File: lied.lid geladen."));
  EXPECT_EQ(p.keys.left(), 0u);
  EXPECT_EQ(p.refusal_beeps(), 0);
}

TEST(Load, LongHostNameIsShownAndLoadedThroughItsShortAlias) {
  TestPlatform p;
  TempDrives d;
  d.write_file("Mein schönes Lied.lid", melody_file(0, {{22, 3}, {24, 9}}, 7));
  editor_with_melody(p);
  EXPECT_EQ(load_and_redraw(p, {key::Enter}), screens::Result::redraw);
  // The alias is read back instead of spelled out; only its form is checked: "~1.lid" at most 12
  // characters long, which is 8 for the name, the dot and 3 for the ending.
  const std::string alias = rest.str();
  EXPECT_NE(alias.find("~1.lid"), std::string::npos) << alias;
  EXPECT_LE(alias.size(), 12u);
  EXPECT_EQ(files::ergebnis.str(), "C:\\" + alias);
  EXPECT_EQ(zmax, 1);
  EXPECT_EQ(no[1], 24);
  EXPECT_EQ(r_ges, 7);
  EXPECT_TRUE(screen_has(p, "Es ist das File: " + alias + " geladen."));
}

TEST(Load, EscapeInTheBrowserChangesNothing) {
  // Both starting names are needed because the redraw takes a different branch for an empty rest.
  for (const char* before : {"alt.lid", ""}) {
    TestPlatform p;
    TempDrives d;
    d.write_file("neu.lid", melody_file(0, {{1, 1}}, 3));
    editor_with_melody(p);
    rest = before;
    const Melody was = melody_now();
    EXPECT_EQ(load_and_redraw(p, {key::Esc}), screens::Result::redraw);
    EXPECT_TRUE(melody_now() == was) << before;
    EXPECT_EQ(rest.str(), before);
    // The first character tells the cases apart: "alt.lid" expects the file line on the screen,
    // the empty name expects none.
    EXPECT_EQ(screen_has(p, "Es ist das File: "), *before != '\0') << before;
  }
}

TEST(Load, RefusedFileShowsTheLoadErrorScreenAndChangesNothing) {
  // The full image has 30 bytes. Cut to 20, it keeps the header, all 12 notes and only 2 of the 12
  // lengths.
  std::vector<uint8_t> truncated =
      melody_file(0, std::vector<std::pair<int, int>>(12, {19, 5}), 16);
  truncated.resize(20);
  // 301 lines match zmax 300, so the size is consistent and only the line count is too large.
  std::vector<uint8_t> long_one =
      melody_file(0, std::vector<std::pair<int, int>>(301, {19, 5}), 16);
  // The remaining cases break one rule each: note 40 is above 36, length 12 above 9, and z = 3
  // lies behind a last index of 1.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"truncated", truncated},
      {"zmax 300", long_one},
      {"note 40", melody_file(0, {{19, 5}, {40, 5}}, 16)},
      {"length 12", melody_file(0, {{19, 12}}, 16)},
      {"z behind zmax", melody_file(3, {{19, 5}, {20, 5}}, 16)},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    TempDrives d;
    d.write_file("bad.lid", c.bytes);
    editor_with_melody(p);
    const Melody was = melody_now();
    p.keys.type(key::F4);
    p.keys.type(key::Enter);
    p.keys.type(key::Down);  // the error screen reads one code: the 0 of this key

    EXPECT_EQ(editor::eingabe(), screens::Result::redraw) << c.what;
    EXPECT_EQ(trimmed(p.row(6)), "     Datei \"C:\\bad.lid\" kann man nicht laden!!!") << c.what;
    EXPECT_EQ(trimmed(p.row(7)), "     Die Datei ist keine gültige Melodie-Datei!") << c.what;
    EXPECT_EQ(trimmed(p.row(9)), "     DAS LADEN WIRD BEENDET MIT BELIEBIGER TASTE") << c.what;
    EXPECT_EQ(p.fg(6, 7), kBlack) << c.what;
    EXPECT_EQ(p.bg(6, 7), kLightGray) << c.what;
    // Down queues two codes. The error screen takes the first and the second stays in the queue,
    // which shows that one code is enough to leave it.
    EXPECT_EQ(p.keys.left(), 1u) << c.what;
    EXPECT_TRUE(melody_now() == was) << c.what;
    EXPECT_EQ(rest.str(), "alt.lid") << c.what;
  }
}

TEST(Load, FileThatCannotBeOpenedShowsItsFullPath) {
  TestPlatform p;
  TempDrives d;
  d.make_dir("LIEDER");
  d.write_file("LIEDER/weg.lid", melody_file(0, {{1, 1}}, 3));
  d.start_in("LIEDER");
  editor_with_melody(p);
  const Melody was = melody_now();
  // The file goes away while the browser shows it.
  p.clock.add_source({[&] { return d.exists("LIEDER/weg.lid") ? 500'000 : platform::kForever; },
                      [&](int64_t t) {
                        // The file disappears at 500 ms, after F4 has opened the browser and
                        // before the first Down at 1000 ms. Enter therefore picks a name that is
                        // still listed but can no longer be opened. Once the file is gone, the
                        // source reports kForever and has nothing more to do.
                        if (t >= 500'000) std::filesystem::remove(d.host("LIEDER/weg.lid"));
                      }});
  p.keys.type(key::F4);
  p.keys.at_ms(1000, key::Down);
  p.keys.at_ms(1000, key::Down);
  p.keys.at_ms(1000, key::Enter);
  // Answers the error screen. It is a single code, so the queue is empty at the end.
  p.keys.at_ms(1000, {'x'});

  EXPECT_EQ(editor::eingabe(), screens::Result::redraw);
  EXPECT_EQ(trimmed(p.row(6)), "     Datei \"C:\\LIEDER\\weg.lid\" kann man nicht laden!!!");
  EXPECT_EQ(trimmed(p.row(7)), "     Es ist ein Fehler beim Öffnen der Datei aufgetreten!");
  EXPECT_EQ(trimmed(p.row(8)), "");
  EXPECT_EQ(trimmed(p.row(9)), "     DAS LADEN WIRD BEENDET MIT BELIEBIGER TASTE");
  EXPECT_EQ(p.fg(6, 6), kBlack);
  EXPECT_EQ(p.bg(6, 6), kLightGray);
  // The bottom right cell has the error screen's background too, not just the rows with text.
  EXPECT_EQ(p.bg(80, 25), kLightGray);
  EXPECT_EQ(p.keys.left(), 0u);
  EXPECT_TRUE(melody_now() == was);
  EXPECT_EQ(rest.str(), "alt.lid");
  EXPECT_TRUE(p.speaker.events.empty());
}
