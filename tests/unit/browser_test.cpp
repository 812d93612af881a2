#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browser/l_datei.h"
#include "model/store.h"
#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "support/temp_drives.h"
#include "support/test_platform.h"

using namespace testing_support;
using model::rest;

namespace {

// The browser's outcome: it ended with a result, or it was left waiting for a key that
// the test did not script, with its screen as it stood at that wait.
struct Outcome {
  bool ended = false;
  std::string result;
};

Outcome browse() {
  try {
    return {true, browser::l_datei()};
  } catch (const platform::NothingScheduled&) {
    return {};
  }
}

// Runs `look` once when virtual time reaches `ms`: a view of a screen that waits for a
// key scripted later.
void look_at_ms(TestPlatform& p, int64_t ms, std::function<void()> look) {
  auto done = std::make_shared<bool>(false);
  p.clock.add_source({[=] { return *done ? platform::kForever : ms * 1000; },
                      [=](int64_t t) {
                        if (*done || t < ms * 1000) return;
                        *done = true;
                        look();
                      }});
}

void press(TestPlatform& p, const std::vector<uint8_t>& k, int times = 1) {
  for (int i = 0; i < times; ++i) p.keys.type(k);
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The name on list row r (0 to 21).
std::string list_row(const TestPlatform& p, int r) { return trimmed(p.text_at(3, 3 + r, 12)); }

// The rows of the screen that hold `text`, 1-based.
std::vector<int> rows_with(const TestPlatform& p, const std::string& text) {
  std::vector<int> rows;
  for (int r = 1; r <= 25; ++r)
    if (p.row(r).find(text) != std::string::npos) rows.push_back(r);
  return rows;
}

std::string current_dir() {
  std::string d;
  dos::getcurdir(0, d);
  return d;
}

// Names a search delivers, in its order.
std::vector<std::string> search(const std::string& pattern, int attrib) {
  std::vector<std::string> names;
  dos::ffblk ff;
  for (int r = dos::findfirst(pattern.c_str(), &ff, attrib); r == 0; r = dos::findnext(&ff))
    names.emplace_back(ff.ff_name);
  return names;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void empty_files(const TempDrives& d, const std::string& dir, int count) {
  d.make_dir(dir);
  for (int i = 0; i < count; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "/f%04d.lid", i);
    std::FILE* f = std::fopen((d.host(dir) + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
}

}  // namespace

TEST(Browser, SubdirectoryScreenListsDirectoriesUpperThenFilesLower) {
  TestPlatform p;
  TempDrives d;
  d.make_dir("LIEDER/alt");
  d.make_dir("LIEDER/Neu");
  d.write_file("LIEDER/LIED.LID", {0, 0, 0, 0, 16, 0, 19, 5});
  d.write_file("LIEDER/b.lid", {});
  d.write_text("LIEDER/notes.txt", "x");
  d.start_in("LIEDER");

  EXPECT_FALSE(browse().ended);

  // Directories first ("." and ".." as the search delivers them), then the files, each
  // list in the order of the search and with nothing sorted.
  std::vector<std::string> want = {".", ".."};
  for (const auto& name : search("C:\\LIEDER\\*.*", dos::FA_DIREC))
    if (name != "." && name != ".." && lower(name) != "lied.lid" && lower(name) != "b.lid" &&
        lower(name) != "notes.txt")
      want.push_back(upper(name));
  ASSERT_EQ(want.size(), 4u);
  for (const auto& name : search("C:\\LIEDER\\*.*", dos::FA_ARCH)) want.push_back(lower(name));
  ASSERT_EQ(want.size(), 7u);
  for (size_t r = 0; r < want.size(); ++r)
    EXPECT_EQ(list_row(p, static_cast<int>(r)), want[r]) << "row " << r;
  EXPECT_EQ(list_row(p, 7), "");
  EXPECT_TRUE(want[2] == "ALT" || want[3] == "ALT");
  EXPECT_TRUE(want[2] == "NEU" || want[3] == "NEU");

  // Path line, framed list column with its corner, the bar on the first entry.
  EXPECT_EQ(trimmed(p.row(1)), "  C:\\LIEDER");
  EXPECT_TRUE(p.shows_cells({
      {3, 1, "", kWhite},
      {1, 2, "╔══════════════╗"},
      {1, 24, "║"},
      {16, 24, "║"},
      {1, 25, "╚══════════════╝", kAny, kBlue},
      {2, 3, "", kAny, kCyan},
      {15, 3, "", kAny, kCyan},
      {2, 4, "", kAny, kBlue},
  }));
  EXPECT_EQ(rest.str(), ".");

  // Hint panel and drive box.
  EXPECT_TRUE(p.shows_cells({
      {25, 2, "Mit A-Z Laufwerks-"},
      {29, 2, "", kYellow},
      {25, 3, "Änderung eintippen!"},
      {25, 4, "Mit ESC das Laden abbrechen."},
      {25, 6, "Melodie-Files mit der", kLightRed},
      {25, 7, "Endung *.lid stehen"},
      {32, 7, "", kLightGray},
      {25, 8, "im Verzeichnis LIEDER!"},
      {55, 2, "╔══════════════╗"},
      {55, 3, "║   Laufwerk   ║"},
      {55, 4, "║      C:      ║"},
      {62, 4, "", kLightCyan},
      {55, 6, "╚══════════════╝"},
  }));

  // Action panel for ".": up to the parent.
  EXPECT_TRUE(p.shows_cells({
      {25, 18, "ACHTUNG:", kRed},
      {25, 19, "Mit RETURN ins übergeordnete Verzeichnis gehen bzw."},
      {29, 19, "", kYellow},
      {25, 20, "mit ↑ ↓ neu positionieren !"},
      {25, 22, "C:\\LIEDER\\.", kLightGreen},
  }));
}

TEST(Browser, ActionPanelFollowsTheKindOfTheSelectedEntry) {
  TestPlatform p;
  TempDrives d;
  d.make_dir("LIEDER/ALT");
  d.write_file("LIEDER/a.lid", {});
  d.start_in("LIEDER");
  const struct {
    int downs;
    const char* name;
    const char* line;  // second row of the panel
    const char* path;
  } cases[] = {
      {1, "..", "Mit RETURN ins übergeordnete Verzeichnis gehen bzw.", "C:\\LIEDER\\.."},
      {2, "ALT", "Mit RETURN ins Unterverzeichnis gehen bzw.", "C:\\LIEDER\\ALT"},
      {3, "a.lid", "Mit RETURN Datei laden bzw.", "C:\\LIEDER\\a.lid"},
  };
  for (const auto& c : cases) {
    press(p, key::Down, c.downs);
    EXPECT_FALSE(browse().ended);
    EXPECT_EQ(list_row(p, c.downs), c.name);
    EXPECT_EQ(rest.str(), c.name);
    EXPECT_EQ(trimmed(p.text_at(25, 19, 54)), c.line) << c.name;
    EXPECT_EQ(trimmed(p.text_at(25, 22, 54)), c.path) << c.name;
  }
}

TEST(Browser, ReturnOnAFileGivesItsFullPathInLowerCase) {
  const struct {
    const char* dir;
    int downs;  // "." and ".." come first below the root
    const char* want;
  } cases[] = {
      {"", 0, "C:\\lied.lid"},
      {"LIEDER", 2, "C:\\LIEDER\\lied.lid"},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    TempDrives d;
    if (*c.dir) d.make_dir(c.dir);
    d.write_file(std::string(c.dir) + (*c.dir ? "/" : "") + "LIED.LID", {0, 0, 0, 0, 16, 0, 19, 5});
    d.start_in(c.dir);
    rest = "alt.lid";
    press(p, key::Down, c.downs);
    press(p, key::Enter);
    const Outcome o = browse();
    ASSERT_TRUE(o.ended) << c.want;
    EXPECT_EQ(o.result, c.want);
    EXPECT_EQ(rest.str(), "lied.lid");
  }
}

TEST(Browser, AFileThatIsNoMelodyFileIsRefusedAndTheBrowserStartsAgain) {
  TestPlatform p;
  TempDrives d;
  d.make_dir("ZZZ");
  d.write_text("notes.txt", "x");
  press(p, key::Down);
  press(p, key::Enter);
  p.keys.at_ms(5000, {'x'});
  bool looked = false;
  look_at_ms(p, 4000, [&] {
    looked = true;
    EXPECT_EQ(rows_with(p, "\"notes.txt\" ist kein Melodie-File!!!"), std::vector<int>{10});
    EXPECT_TRUE(p.shows_cells({
        {19, 10, "\"notes.txt\"", kLightGray},
        {32, 10, "", kLightRed},
        {15, 13, "BITTE NUR MELODIE-FILES MIT DER ENDUNG *.lid LADEN !!!"},
        {6, 16, "Es könnte aber auch zu Fehlern beim File-Namen lesen gekommen sein!"},
        {26, 19, "WEITER MIT BELIEBIGER TASTE", kWhite},
    }));
    EXPECT_EQ(p.short_beeps(), 8);
  });
  EXPECT_FALSE(browse().ended);
  EXPECT_TRUE(looked);
  EXPECT_EQ(p.short_beeps(), 8);
  // After the key the directory is listed afresh with the bar on its first entry.
  EXPECT_EQ(list_row(p, 0), "ZZZ");
  EXPECT_EQ(list_row(p, 1), "notes.txt");
  EXPECT_EQ(p.bg(2, 3), kCyan);
  EXPECT_EQ(rest.str(), "ZZZ");
}

TEST(Browser, BarMovesAndScrollsOneEntryPerKey) {
  const struct {
    int files, downs, ups;
    int oben, bar_row;  // entry on row 0, row of the bar
  } cases[] = {
      {22, 21, 0, 0, 21},                      // 22 entries fill the column
      {22, 30, 0, 0, 21},                      // and never scroll
      {23, 21, 0, 0, 21}, {23, 22, 0, 1, 21},  // Down on row 21 scrolls up by one row
      {23, 30, 0, 1, 21},                      // Down on the last entry does nothing
      {23, 22, 21, 1, 0}, {23, 22, 22, 0, 0},  // Up on row 0 scrolls back
      {23, 22, 30, 0, 0},                      // Up on the first entry does nothing
      {23, 0, 5, 0, 0},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    TempDrives d;
    for (int i = 0; i < c.files; ++i)
      d.write_file(std::string("f").append(std::to_string(100 + i)).append(".lid"), {});
    std::vector<std::string> entries;
    for (const auto& n : search("C:\\*.*", dos::FA_ARCH)) entries.push_back(lower(n));
    ASSERT_EQ(static_cast<int>(entries.size()), c.files);
    press(p, key::Down, c.downs);
    press(p, key::Up, c.ups);
    EXPECT_FALSE(browse().ended);
    const std::string what = std::to_string(c.files) + " files, " + std::to_string(c.downs) +
                             " down, " + std::to_string(c.ups) + " up";
    for (int r = 0; r < 22; ++r) {
      EXPECT_EQ(list_row(p, r), entries[c.oben + r]) << what << ", row " << r;
      EXPECT_EQ(p.bg(2, 3 + r), r == c.bar_row ? kCyan : kBlue) << what << ", row " << r;
    }
    EXPECT_EQ(rest.str(), entries[c.oben + c.bar_row]) << what;
    EXPECT_TRUE(p.shows(1, 25, "╚══════════════╝")) << what;
    EXPECT_TRUE(p.speaker.events.empty()) << what;
  }
}

TEST(Browser, DotAndDotDotLeadToTheParentDirectory) {
  const struct {
    const char* start;
    int downs;  // 0 selects ".", 1 selects ".."
    const char* listed;
    const char* current;
  } cases[] = {
      {"LIEDER", 1, "C:\\", ""},
      {"LIEDER", 0, "C:\\", ""},
      {"LIEDER/ALT", 0, "C:\\LIEDER", "LIEDER"},
      {"LIEDER/ALT", 1, "C:\\LIEDER", "LIEDER"},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    TempDrives d;
    d.make_dir("LIEDER/ALT");
    d.start_in(c.start);
    press(p, key::Down, c.downs);
    press(p, key::Enter);
    EXPECT_FALSE(browse().ended);
    EXPECT_EQ(trimmed(p.row(1)), std::string("  ") + c.listed) << c.start << " " << c.downs;
    EXPECT_EQ(current_dir(), c.current) << c.start << " " << c.downs;
  }
}

TEST(Browser, WhereTheUserWentStaysCurrentForTheNextBrowse) {
  TestPlatform p;
  TempDrives d;
  d.make_dir("LIEDER/ALT");
  press(p, key::Enter);  // into LIEDER
  press(p, key::Esc);
  const Outcome first = browse();
  ASSERT_TRUE(first.ended);
  EXPECT_EQ(first.result, "");
  EXPECT_EQ(current_dir(), "LIEDER");

  EXPECT_FALSE(browse().ended);
  EXPECT_EQ(trimmed(p.row(1)), "  C:\\LIEDER");
  EXPECT_EQ(list_row(p, 2), "ALT");
}

TEST(Browser, EscapeGivesTheEmptyResultAndTheOldRest) {
  for (const char* before : {"abc.lid", ""}) {
    TestPlatform p;
    TempDrives d;
    d.write_file("x.lid", {});
    rest = before;
    press(p, key::Esc);
    const Outcome o = browse();
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.result, "");
    EXPECT_EQ(rest.str(), before);
  }
}

TEST(Browser, OverlongStartPathLosesOneNameAtATime) {
  const struct {
    std::string dirs;   // host directories below C:\ the program starts in
    size_t length;      // of the start path
    size_t screens;     // path-too-long screens, one per removed name
    std::string child;  // listed after "." and ".." where the browser ends up
    int title_row;      // of the screen's first line (a path that takes two rows scrolls it)
  } cases[] = {
      {"AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE.EEE/FFFFFFFF.FFF/GGGGG", 70, 2, "FFFFFFFF.FFF",
       10},
      // Longer than the path's 100 characters: still one name per screen.
      {"AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/HHHHHHHH/IIIIIIII/JJJJJJJJ/"
       "KKKKKKKK/LLLLLLLL",
       110, 6, "GGGGGGGG", 9},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    TempDrives d;
    d.make_dir(c.dirs);
    d.start_in(c.dirs);
    std::string path = "C:\\" + current_dir();
    ASSERT_EQ(path.size(), c.length) << path;

    // Each screen shows the path shortened so far, until it is below 60 characters.
    std::vector<std::string> shortened;
    while (path.size() >= 60) shortened.push_back(path = path.substr(0, path.rfind('\\')));
    ASSERT_EQ(shortened.size(), c.screens) << c.dirs;
    for (size_t i = 0; i < shortened.size(); ++i) {
      const int64_t t = 1000 * static_cast<int64_t>(i + 1);
      const bool two_rows = shortened[i].size() + 6 >= 80;
      const int top = two_rows ? c.title_row : 10;
      look_at_ms(p, t - 500, [&p, top, two_rows, s = shortened[i]] {
        EXPECT_EQ(rows_with(p, "Der Pfad ist für dieses Programm zu lang !!!!"),
                  std::vector<int>{top})
            << s;
        const std::string shown = p.row(top + 6) + (two_rows ? p.row(top + 7) : "");
        EXPECT_EQ(trimmed(shown), "      " + s);
        EXPECT_EQ(p.fg(7, top + 6), kYellow);
        EXPECT_EQ(rows_with(p, "WEITER MIT BELIEBIGER TASTE"), std::vector<int>{top + 9 + two_rows})
            << s;
      });
      p.keys.at_ms(t, {'x'});
    }
    EXPECT_FALSE(browse().ended);
    EXPECT_EQ(p.keys.left(), 0u);
    EXPECT_EQ(trimmed(p.row(1)), "  " + shortened.back());
    EXPECT_EQ("C:\\" + current_dir(), shortened.back());
    EXPECT_EQ(list_row(p, 2), c.child);
  }
}

// Another program renames a directory above the current one between the start and F4:
// the browser starts from the nearest parent that still exists, and every path-too-long
// screen on the way stands higher than the one before.
TEST(Browser, ACurrentDirectoryThatHasGoneGivesWayToItsNearestParent) {
  const std::string deep =
      "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/HHHHHHHH/IIIIIIII/"
      "JJJJJJJJ/KKKKKKKK/LLLLLLLL";  // C:\ and these: 110 characters
  const struct {
    std::string renamed;               // host directory renamed to its name and "X"
    std::vector<std::string> screens;  // paths the path-too-long screens show
    std::string listed;                // the directory the browser ends up listing
  } cases[] = {
      {"AAAAAAAA", {}, "C:\\"},
      {"AAAAAAAA/BBBBBBBB/CCCCCCCC", {}, "C:\\AAAAAAAA\\BBBBBBBB"},
      // The nearest parent is still too long: from there one name per screen as usual.
      {"AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/HHHHHHHH/IIIIIIII/JJJJJJJJ",
       {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH",
        "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG",
        "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF"},
       "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF"},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    TempDrives d;
    d.make_dir(deep);
    d.start_in(deep);
    std::filesystem::rename(d.host(c.renamed), d.host(c.renamed + "X"));
    for (size_t i = 0; i < c.screens.size(); ++i) {
      const int64_t t = 1000 * static_cast<int64_t>(i + 1);
      look_at_ms(p, t - 500, [&p, s = c.screens[i]] {
        EXPECT_EQ(rows_with(p, "Der Pfad ist für dieses Programm zu lang !!!!").size(), 1u) << s;
        EXPECT_EQ(rows_with(p, "      " + s).size(), 1u) << s;
      });
      p.keys.at_ms(t, {'x'});
    }
    EXPECT_FALSE(browse().ended) << c.renamed;
    EXPECT_EQ(p.keys.left(), 0u) << c.renamed;
    EXPECT_EQ(trimmed(p.row(1)), "  " + c.listed) << c.renamed;
    EXPECT_EQ("C:\\" + current_dir(), c.listed) << c.renamed;
  }
}

// A directory that goes away while it is shown: entering it lists where the browser is,
// going up from it finds the nearest parent that is still there.
TEST(Browser, ADirectoryThatGoesAwayWhileShownIsNeverEntered) {
  TestPlatform p;
  TempDrives d;
  d.make_dir("LIEDER/ALT/NEU");
  d.start_in("LIEDER/ALT");
  look_at_ms(p, 500, [&] {
    EXPECT_EQ(list_row(p, 2), "NEU");
    std::filesystem::rename(d.host("LIEDER/ALT/NEU"), d.host("LIEDER/ALT/NEUER"));
  });
  p.keys.at_ms(1000, key::Down);
  p.keys.at_ms(1000, key::Down);
  p.keys.at_ms(1000, key::Enter);  // on NEU, which has gone
  look_at_ms(p, 1500, [&] {
    EXPECT_EQ(trimmed(p.row(1)), "  C:\\LIEDER\\ALT");
    EXPECT_EQ(list_row(p, 2), "NEUER");
    std::filesystem::rename(d.host("LIEDER"), d.host("LIEDER2"));
  });
  p.keys.at_ms(2000, key::Enter);  // on ".": the parent LIEDER has gone too
  EXPECT_FALSE(browse().ended);
  EXPECT_EQ(trimmed(p.row(1)), "  C:\\");
  EXPECT_EQ(current_dir(), "");
  EXPECT_EQ(list_row(p, 0), "LIEDER2");
}

// A root of 996 entries or more: after the too-many screen the browser lists its first
// 995 entries (directories first), so that the user can still go elsewhere.
TEST(Browser, ARootWithTooManyEntriesListsItsFirstEntriesAfterTheScreen) {
  TestPlatform p;
  TempDrives d(TempDrives::Drives::c_and_d);
  for (const char* dir : {"ERSTES", "ZWEITES", "DRITTES"}) d.make_dir(dir);
  empty_files(d, "", 996);
  d.write_file("b.lid", {}, 'D');
  std::vector<std::string> want;
  for (const auto& name : search("C:\\*.*", dos::FA_DIREC))
    if (name.size() != 9 || name[0] != 'f') want.push_back(upper(name));
  ASSERT_EQ(want.size(), 3u);
  for (const auto& name : search("C:\\*.*", dos::FA_ARCH)) want.push_back(lower(name));
  want.resize(995);
  rest = "vorher.lid";

  look_at_ms(p, 500, [&] {
    EXPECT_EQ(rows_with(p, "Dies sind zu viele Einträge!").size(), 1u);
    EXPECT_EQ(rows_with(p, "Es wird auf --> C:\\ als AKTUELLES VERZ. zurückgesetzt!").size(), 1u);
  });
  p.keys.at_ms(1000, {'x'});
  look_at_ms(p, 1500, [&] {
    EXPECT_TRUE(rows_with(p, "Dies sind zu viele Einträge!").empty());
    EXPECT_EQ(trimmed(p.row(1)), "  C:\\");
    for (int r = 0; r < 22; ++r) EXPECT_EQ(list_row(p, r), want[r]) << "row " << r;
  });
  // To the last entry and one further: the bar stays on the 995th.
  for (int i = 0; i < 995; ++i) p.keys.at_ms(2000, key::Down);
  look_at_ms(p, 2500, [&] {
    EXPECT_EQ(list_row(p, 21), want[994]);
    EXPECT_EQ(p.bg(3, 24), kCyan);
    EXPECT_EQ(list_row(p, 20), want[993]);
  });
  p.keys.at_ms(3000, {'d'});  // another drive still works
  look_at_ms(p, 3500, [&] {
    EXPECT_EQ(trimmed(p.row(1)), "  D:\\");
    EXPECT_EQ(list_row(p, 0), "b.lid");
  });
  p.keys.at_ms(4000, {'c'});  // and the big root again: the screen, then its first entries
  p.keys.at_ms(5000, {'x'});
  look_at_ms(p, 5500, [&] { EXPECT_EQ(list_row(p, 0), want[0]); });
  p.keys.at_ms(6000, key::Esc);
  const Outcome o = browse();
  ASSERT_TRUE(o.ended);
  EXPECT_EQ(o.result, "");
  EXPECT_EQ(rest.str(), "vorher.lid");
  EXPECT_EQ(p.keys.left(), 0u);
}

// The path line spells every directory as the list shows it, however the host spells it.
TEST(Browser, DirectoriesAreSpeltInThePathLineAsTheListShowsThem) {
  TestPlatform p;
  TempDrives d;
  d.make_dir("d/Sub");
  d.start_in("d/Sub");
  look_at_ms(p, 500, [&] { EXPECT_EQ(trimmed(p.row(1)), "  C:\\D\\SUB"); });
  p.keys.at_ms(1000, key::Enter);  // on "."
  EXPECT_FALSE(browse().ended);
  EXPECT_EQ(trimmed(p.row(1)), "  C:\\D");
  EXPECT_EQ(list_row(p, 2), "SUB");
  EXPECT_EQ(current_dir(), "D");
}

TEST(Browser, EntryLimitEndsAtTheTooManyScreenAndTheRoot) {
  const struct {
    int files, dirs;  // created in C:\VIELE, which also lists "." and ".."
    bool too_many;
  } cases[] = {
      {995, 0, false}, {996, 0, true},  {1500, 0, true},  // more than the list holds
      {0, 993, false},                                    // 995 directory names with "." and ".."
      {0, 994, true},  {0, 1200, true},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    TempDrives d;
    empty_files(d, "VIELE", c.files);
    for (int i = 0; i < c.dirs; ++i)
      std::filesystem::create_directory(d.host("VIELE/D" + std::to_string(i)));
    d.start_in("VIELE");
    rest = "vorher.lid";
    const std::string what =
        std::to_string(c.files) + " files, " + std::to_string(c.dirs) + " directories";
    if (!c.too_many) {
      EXPECT_FALSE(browse().ended) << what;
      EXPECT_EQ(trimmed(p.row(1)), "  C:\\VIELE") << what;
      EXPECT_EQ(list_row(p, 0), ".") << what;
      EXPECT_EQ(current_dir(), "VIELE") << what;
      continue;
    }
    p.keys.type({'x'});
    const Outcome o = browse();
    ASSERT_TRUE(o.ended) << what;
    EXPECT_EQ(o.result, "") << what;
    EXPECT_EQ(rest.str(), "vorher.lid") << what;
    EXPECT_EQ(current_dir(), "") << what;
    EXPECT_EQ(rows_with(p, "Dies sind zu viele Einträge!").size(), 1u) << what;
    EXPECT_EQ(rows_with(p, "Es wird auf --> C:\\ als AKTUELLES VERZ. zurückgesetzt!").size(), 1u)
        << what;
    EXPECT_EQ(rows_with(p, "WEITER MIT BELIEBIGER TASTE").size(), 1u) << what;
  }
}

TEST(Browser, UnknownDriveLetterIsNotReadyAndChangesNothing) {
  TestPlatform p;
  TempDrives d;
  d.make_dir("LIEDER");
  d.write_file("LIEDER/a.lid", {});
  d.start_in("LIEDER");
  press(p, key::Down, 2);
  press(p, {'q'});
  EXPECT_FALSE(browse().ended);
  EXPECT_TRUE(p.shows_cells({
      {55, 4, "║      C:      ║"},
      {62, 4, "", kYellow},
      {57, 5, "Nicht bereit", kYellow, kBlue},
  }));
  EXPECT_EQ(trimmed(p.row(1)), "  C:\\LIEDER");
  EXPECT_EQ(p.bg(2, 5), kCyan);
  EXPECT_EQ(rest.str(), "a.lid");
  EXPECT_EQ(dos::getdisk(), 2);
  EXPECT_TRUE(p.speaker.events.empty());
}

TEST(Browser, DriveLetterListsTheRootOfThatDrive) {
  TestPlatform p;
  TempDrives d(TempDrives::Drives::c_and_d);
  d.make_dir("LIEDER");
  d.make_dir("SUB", 'D');
  d.write_text("notes.txt", "x", 'D');
  d.start_in("LIEDER");

  press(p, {'c'});  // the current drive: its root, its own current directory stays
  EXPECT_FALSE(browse().ended);
  EXPECT_EQ(trimmed(p.row(1)), "  C:\\");
  EXPECT_EQ(current_dir(), "LIEDER");

  // D:'s current directory is SUB, but a drive change shows the root; after the
  // wrong-file screen the start step lists D:'s current directory.
  ASSERT_EQ(dos::chdir("D:\\SUB"), 0);
  press(p, {'D'});
  look_at_ms(p, 500, [&] {
    EXPECT_EQ(trimmed(p.row(1)), "  D:\\");
    EXPECT_TRUE(p.shows(55, 4, "║      D:      ║"));
    EXPECT_EQ(list_row(p, 0), "SUB");
    EXPECT_EQ(list_row(p, 1), "notes.txt");
  });
  p.keys.at_ms(1000, key::Down);
  p.keys.at_ms(1000, key::Enter);
  p.keys.at_ms(5000, {'x'});
  EXPECT_FALSE(browse().ended);
  EXPECT_EQ(p.short_beeps(), 8);
  EXPECT_EQ(trimmed(p.row(1)), "  D:\\SUB");
}

// The installation's song library is drive L:, read-only, and the hint names it. A start
// inside the library stays on C:, where a save goes as before.
TEST(Browser, TheSongLibraryIsDriveLReadOnlyAndTheHintNamesIt) {
  TestPlatform p;
  TempDrives d;
  d.make_dir("share/LIEDER/quellen");
  d.write_text("share/LIEDER/inhalt.txt", "Inhalt");
  d.write_file("share/LIEDER/ode.lid", {0, 0, 0, 0, 16, 0, 19, 5});
  const std::string library = d.host("share/LIEDER");
  {
    dos::DriveInstallation drives({{'C', d.root()}}, library, library);
    EXPECT_EQ(dos::getdisk(), 2);
    EXPECT_EQ(current_dir(), "SHARE\\LIEDER");
    EXPECT_EQ(dos::library_drive(), 11);
    EXPECT_FALSE(browse().ended);
    EXPECT_TRUE(p.shows_cells({
        {25, 8, "im Verzeichnis LIEDER! "},
        {25, 10, "Die Liedersammlung steht auf", kLightRed},
        {25, 11, "Laufwerk L: (Taste L)!"},
        {34, 11, "L:", kYellow},
        {36, 11, " (Taste ", kLightRed},
        {44, 11, "L", kYellow},
        {45, 11, ")!", kLightRed},
    }));
    press(p, {'l'});
    press(p, key::Down, 2);
    press(p, key::Enter);
    const Outcome o = browse();
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.result, "L:\\ode.lid");
    EXPECT_EQ(search("L:\\*.*", dos::FA_DIREC),
              (std::vector<std::string>{"inhalt.txt", "ode.lid", "quellen"}));
    // Nothing is made or replaced there, whatever the host allows.
    EXPECT_LT(dos::create_replacement("L:\\neu.lid"), 0);
    EXPECT_LT(dos::create_replacement("L:\\ode.lid"), 0);
    EXPECT_LT(dos::create_rw("L:\\ode.lid"), 0);
    EXPECT_EQ(d.list("share/LIEDER"),
              (std::vector<std::string>{"inhalt.txt", "ode.lid", "quellen"}));
    EXPECT_EQ(d.read_file("share/LIEDER/ode.lid").size(), 8u);
  }
  {
    // A drive L: of the user's own is an ordinary drive, and the hint says nothing of it.
    dos::DriveInstallation drives({{'C', d.root()}, {'L', d.root()}}, d.root(), library);
    EXPECT_EQ(dos::library_drive(), -1);
    EXPECT_FALSE(browse().ended);
    EXPECT_TRUE(p.shows(25, 10, std::string(29, ' ')));
    EXPECT_TRUE(p.shows(25, 11, std::string(29, ' ')));
    const int h = dos::create_replacement("L:\\neu.lid");
    EXPECT_GE(h, 0);
    EXPECT_EQ(dos::close(h), 0);
  }
}

// The emergency copies are drive R:, read-only, and a drive only while the folder holds a
// copy: before that the letter is refused as any unknown one, and the hint is silent.
TEST(Browser, TheCopiesAreDriveROnlyWhileThereAreAnyAndTheHintNamesIt) {
  TestPlatform p;
  TempDrives d;
  d.make_dir("share/LIEDER");
  const std::string library = d.host("share/LIEDER"), copies = d.host("state/tuergong");
  const struct {
    bool library;
    int first_row;  // of the two lines on R:
  } cases[] = {{true, 13}, {false, 10}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(copies);
    dos::DriveInstallation drives({{'C', d.root()}}, d.root(), c.library ? library : "", copies);
    EXPECT_EQ(dos::rescue_drive(), -1) << "no folder yet";
    EXPECT_FALSE(browse().ended);
    EXPECT_TRUE(p.shows(25, c.first_row, std::string(29, ' ')));
    press(p, {'r'});
    EXPECT_FALSE(browse().ended);
    EXPECT_TRUE(p.shows(55, 4, "║      C:      ║")) << "an empty R: is no drive";
    press(p, key::Esc);
    EXPECT_TRUE(browse().ended);

    d.make_dir("state/tuergong");
    d.write_file("state/tuergong/RET00001.LID", {0, 0, 0, 0, 16, 0, 19, 5});
    EXPECT_EQ(dos::rescue_drive(), 17);
    EXPECT_FALSE(browse().ended);
    EXPECT_TRUE(p.shows_cells({
        {25, c.first_row, "Die Notkopien stehen auf", kLightRed},
        {25, c.first_row + 1, "Laufwerk R: (Taste R)!"},
        {34, c.first_row + 1, "R:", kYellow},
        {44, c.first_row + 1, "R", kYellow},
    }));
    if (c.library) {
      EXPECT_TRUE(p.shows(25, 11, "Laufwerk L: (Taste L)!"));
    }
    press(p, {'r'});
    press(p, key::Enter);
    const Outcome o = browse();
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.result, "R:\\ret00001.lid");
    EXPECT_LT(dos::create_replacement("R:\\RET00001.LID"), 0);
    EXPECT_LT(dos::create_rw("R:\\NEU.LID"), 0);
    EXPECT_EQ(d.list("state/tuergong"), (std::vector<std::string>{"RET00001.LID"}));
    dos::_chdrive(3);
  }
}

TEST(Browser, EmptyRootSaysSoAndOnlyDriveLettersAndEscapeAct) {
  TestPlatform p;
  TempDrives d(TempDrives::Drives::c_and_d);
  d.write_file("a.lid", {}, 'D');
  rest = "vorher.lid";
  EXPECT_FALSE(browse().ended);
  EXPECT_TRUE(p.shows(25, 18, "ACHTUNG:"));
  EXPECT_TRUE(p.shows(25, 19, "Es ist kein Verzeichnis und keine Datei vorhanden."));
  EXPECT_EQ(trimmed(p.text_at(25, 21, 54)), "C:\\");
  EXPECT_EQ(p.fg(25, 21), kLightGreen);
  EXPECT_EQ(list_row(p, 0), "");
  EXPECT_EQ(rest.str(), "");

  press(p, key::Down);
  press(p, key::Up);
  press(p, key::Enter);
  press(p, {'d'});
  press(p, key::Enter);
  const Outcome o = browse();
  ASSERT_TRUE(o.ended);
  EXPECT_EQ(o.result, "D:\\a.lid");
}

TEST(Browser, MappedDriveThatCannotBeReadListsNothing) {
  TestPlatform p;
  TempDrives d(TempDrives::Drives::c_and_d);
  d.write_file("a.lid", {});
  std::filesystem::remove_all(d.root('D'));
  press(p, {'d'});
  EXPECT_FALSE(browse().ended);
  EXPECT_EQ(trimmed(p.row(1)), "  D:\\");
  EXPECT_TRUE(p.shows(25, 19, "Es ist kein Verzeichnis und keine Datei vorhanden."));
  press(p, {'c'});
  press(p, key::Enter);
  const Outcome o = browse();
  ASSERT_TRUE(o.ended);
  EXPECT_EQ(o.result, "C:\\a.lid");
}
