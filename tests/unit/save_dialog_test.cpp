// The save dialog of F3 on a temporary drive C:: name entry, confirmation, overwrite
// question, create error, rest on every way out, and files that are never half-written.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <iostream>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/eingabe.h"
#include "files/save_dialog.h"
#include "model/store.h"
#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "support/temp_drives.h"
#include "support/test_platform.h"
#include "support/unprivileged.h"

using namespace testing_support;
using namespace model;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Runs the dialog on whatever platform is installed: true when it ended by itself.
bool run_dialog() {
  try {
    files::abspeichern();
    return true;
  } catch (const platform::NothingScheduled&) {
    return false;
  }
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

const Bytes kDefaultMelody{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x13, 0x05};

struct SaveTest : ::testing::Test {
  TestPlatform p;
  TempDrives drives;

  SaveTest() {
    p.show_editor();
    rest = "alt.lid";
  }

  // Runs the dialog with the keys scripted so far. True when it ended by itself; false
  // when it still waited for a key, so that the screen shows where it stopped.
  bool run() {
    try {
      files::abspeichern();
      return true;
    } catch (const platform::NothingScheduled&) {
      return false;
    }
  }
  void type(const char* text) { p.keys.type_text(text); }
  void press(const std::vector<uint8_t>& k) { p.keys.type(k); }
  std::string field() const { return p.text_at(4, 17, 8); }  // the name's cells
  int cursor_col() const { return p.screen().cursor_col(); }
};

}  // namespace

TEST_F(SaveTest, NameEntryScreenAndItsField) {
  EXPECT_FALSE(run());
  EXPECT_TRUE(p.shows_cells({
      {1, 2, "  MELODIE ALS *.LID - FILE AUF DEM PC ABSPEICHERN"},
      {3, 2, "", kLightRed},
      {15, 2, "", kGreen},
      {28, 2, "", kLightRed},
      {1, 1, "", kAny, kLightGray},
      {1, 3, "  Hier kann man die vorher erstellte Melodie im PC abspeichern."},
      {1, 8, "  Die Endung *.lid (wie Lied) wird automatisch angefügt."},
      {15, 8, "", kRed},
      {1, 9, "  Es wird das Melodie-File immer im AKTUELLEN VERZEICHNIS abgespeichert."},
      {1, 10, "  Bei gleichnamigem File erfolgt Nachfrage ob überschrieben werden soll."},
      {26, 10, "", kRed},
      {1, 13, "  ← (Backspace) - den File-Namen korrigieren"},
      {3, 13, "", kYellow},
      {1, 14, "  RETURN        - Start des Abspeicherns"},
      {1, 15, "  ESC           - Das Abspeichern abbrechen"},
      {3, 15, "", kYellow},
      {17, 15, "", kBlack},
      {17, 17, "<─── zu speichernden File-Namen eintippen"},
  }));
  // The input field: ten black cells left of the arrow, the cursor in its second column.
  EXPECT_EQ(p.bg(3, 17), kBlack);
  EXPECT_EQ(p.bg(12, 17), kBlack);
  EXPECT_EQ(p.bg(13, 17), kLightGray);
  EXPECT_TRUE(p.screen().cursor_visible());
  EXPECT_EQ(cursor_col(), 4);
  EXPECT_EQ(p.screen().cursor_row(), 17);
}

TEST_F(SaveTest, NameEntryKeepsSevenLettersAndDigitsAndBacksUpAsDescribed) {
  const struct {
    const char* keys;
    const char* field;
    int cursor_col;
  } cases[] = {
      {"Lied1", "lied1   ", 9},
      {"abcdefghij", "abcdefj ", 10},    // the seventh is replaced, the cursor rests on it
      {"abcdefghij\b", "abcdef  ", 10},  // blanked in place
      {"abcdefghij\b\b", "abcde   ", 9},
      {"abcdef\b", "abcde   ", 9},
      {"abcdefg\bx", "abcdefx ", 10},
      {"\b\b", "        ", 4},
      {"a\b\b", "        ", 4},
      {"0123456789", "0123459 ", 10},
  };
  for (const auto& c : cases) {
    TestPlatform p2;
    TempDrives d2;
    p2.show_editor();
    p2.keys.type_text(c.keys);
    try {
      files::abspeichern();
    } catch (const platform::NothingScheduled&) {
    }
    EXPECT_EQ(p2.text_at(4, 17, 8), c.field) << c.keys;
    EXPECT_EQ(p2.screen().cursor_col(), c.cursor_col) << c.keys;
    EXPECT_EQ(p2.refusal_beeps(), 0) << c.keys;
    EXPECT_EQ(p2.fg(4, 17), kWhite) << c.keys;
  }
}

TEST_F(SaveTest, RefusedKeysBeepOnceEachAndLeaveTheName) {
  type("ab");
  press({'-', '_', '.', ' ', 132 /* ä */, '\t', 1});
  press({0, 59});  // F1: both codes read, one beep
  press({13});     // RETURN with a name goes on, so test it on an empty name below
  EXPECT_FALSE(run());
  EXPECT_EQ(p.refusal_beeps(), 8);
  EXPECT_TRUE(p.shows(3, 21, "\"C:\\ab.lid\""));  // the name was still ab

  TestPlatform q;
  TempDrives d;
  q.show_editor();
  q.keys.type({13, 13});
  try {
    files::abspeichern();
  } catch (const platform::NothingScheduled&) {
  }
  EXPECT_EQ(q.refusal_beeps(), 0);
  EXPECT_TRUE(q.shows(17, 17, "<───"));  // still the name entry
  EXPECT_TRUE(q.screen().cursor_visible());
}

TEST_F(SaveTest, TypingLied1SavesLied1LidAndNamesItInRest) {
  type("Lied1\r");
  press({'x'});
  EXPECT_TRUE(run());
  EXPECT_EQ(drives.read_file("lied1.lid"), kDefaultMelody);
  EXPECT_EQ(drives.list(), (std::vector<std::string>{"lied1.lid"}));
  EXPECT_EQ(rest, "lied1.lid");
  EXPECT_FALSE(p.screen().cursor_visible());
}

TEST_F(SaveTest, ConfirmationShowsTheFullPath) {
  type("abc\r");
  EXPECT_FALSE(run());
  EXPECT_FALSE(p.screen().cursor_visible());
  EXPECT_TRUE(p.shows_cells({
      {1, 19, "  Nur zur Kontrolle! "},
      {1, 20, "  Es wird gespeichert mit folgendem File-Namen und Path"},
      {1, 21, "  \"C:\\abc.lid\"  "},
      {3, 21, "", kRed},
      {1, 23, "  ---  WEITER MIT BELIEBIGER TASTE!    Jetzt wird gespeichert!"},
      {3, 23, "", kYellow},
      {8, 23, "", kBlack},
      {1, 24, "  ESC  ABBRUCH!                        Jetzt wird nicht gespeichert!"},
      {1, 25, "", kAny, kLightGray},
      {1, 2, "  MELODIE ALS"},  // screen A stays above
  }));

  const struct {
    const char* host_dir;
    const char* shown;
  } dirs[] = {{"LIEDER", "\"C:\\LIEDER\\abc.lid\""},
              // Directory names as the browser lists them, upper case; the name as typed.
              {"Lieder/Alt", "\"C:\\LIEDER\\ALT\\abc.lid\""},
              {"d", "\"C:\\D\\abc.lid\""}};
  for (const auto& d : dirs) {
    TestPlatform q;
    TempDrives dq;
    dq.make_dir(d.host_dir);
    dq.start_in(d.host_dir);
    q.show_editor();
    q.keys.type_text("abc\r");
    try {
      files::abspeichern();
    } catch (const platform::NothingScheduled&) {
    }
    EXPECT_TRUE(q.shows(3, 21, d.shown)) << d.host_dir;
  }
}

TEST_F(SaveTest, EscAtTheConfirmationStartsAfreshAndLeavesRestAsBefore) {
  type("abc\r");
  press(key::Esc);
  EXPECT_FALSE(run());
  EXPECT_EQ(rest, "alt.lid");
  EXPECT_EQ(field(), "        ");
  EXPECT_TRUE(p.screen().cursor_visible());
  EXPECT_EQ(p.bg(1, 21), kLightGray);  // screen A drawn anew over the whole screen
  EXPECT_TRUE(p.shows(1, 21, std::string(80, ' ')));
  press(key::Esc);
  EXPECT_TRUE(run());
  EXPECT_EQ(rest, "alt.lid");
  EXPECT_TRUE(drives.list().empty());
}

TEST_F(SaveTest, EscDuringNameEntryWritesNothing) {
  type("abc");
  press(key::Esc);
  EXPECT_TRUE(run());
  EXPECT_EQ(rest, "alt.lid");
  EXPECT_TRUE(drives.list().empty());
  EXPECT_FALSE(p.screen().cursor_visible());
}

TEST_F(SaveTest, OverwriteQuestionKeepsTheOldFileOnEscAndReplacesItOnAnyKey) {
  drives.write_text("abc.lid", "alte Datei");
  drives.set_mode("abc.lid", 0640);
  type("abc\r ");
  EXPECT_FALSE(run());
  EXPECT_TRUE(p.shows_cells({
      {1, 19, "  ACHTUNG:"},
      {3, 19, "", kLightRed},
      {1, 20, "  Die Datei \"abc.lid\" ist schon vorhanden!!"},
      {14, 20, "", kRed},
      {24, 20, "", kBlack},
      {1, 22, "  ---  WEITER MIT BELIEBIGER TASTE!    Jetzt wird Überschrieben!"},
      {52, 22, "", kRed},
      {1, 23, "  ESC  ABBRUCH!                        Jetzt wird nicht gespeichert!"},
  }));

  rest = "alt.lid";
  type("abc\r ");
  press(key::Esc);
  EXPECT_FALSE(run());
  EXPECT_EQ(rest, "alt.lid");
  EXPECT_EQ(field(), "        ");
  EXPECT_TRUE(p.shows(1, 20, std::string(80, ' ')));
  EXPECT_EQ(drives.read_file("abc.lid"), bytes("alte Datei"));

  type("abc\r  ");
  EXPECT_TRUE(run());
  EXPECT_EQ(drives.read_file("abc.lid"), kDefaultMelody);
  EXPECT_EQ(drives.mode("abc.lid"), 0640u);
  EXPECT_EQ(drives.list(), (std::vector<std::string>{"abc.lid"}));  // no new file left beside it
  EXPECT_EQ(rest, "abc.lid");
}

// Any entry of the name is asked about; only a regular file (or a link to one on the same
// drive, whoever owns it) is then replaced, anything else is refused with screen D and
// stays as it was: a device, FIFO or socket, a link to a file outside the drive.
TEST_F(SaveTest, EveryEntryOfTheNameIsAskedAboutAndOnlyAFileIsReplaced) {
  const bool as_root = geteuid() == 0;
  // A file "ziel.lid" on drive `drive`, owned by another user where the test may do that.
  const auto target = [as_root](const TempDrives& d, char drive, bool foreign) {
    d.write_text("ziel.lid", "alt", drive);
    if (foreign && as_root) {
      ASSERT_EQ(chown(d.host("ziel.lid", drive).c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(symlink(d.host("ziel.lid", drive).c_str(), d.host("x.lid").c_str()), 0);
  };
  const struct {
    const char* what;
    std::function<void(const TempDrives&)> make;  // puts an entry x.lid into the root
    bool replaced;
    mode_t type;  // of x.lid afterwards, links not followed
  } cases[] = {
      {"file", [](const TempDrives& d) { d.write_text("x.lid", "alt"); }, true, S_IFREG},
      {"link to a file",
       [](const TempDrives& d) {
         d.write_text("ziel.lid", "alt");
         ASSERT_EQ(symlink("ziel.lid", d.host("x.lid").c_str()), 0);
       },
       true, S_IFLNK},
      {"fifo", [](const TempDrives& d) { ASSERT_EQ(mkfifo(d.host("x.lid").c_str(), 0644), 0); },
       false, S_IFIFO},
      {"dangling link",
       [](const TempDrives& d) { ASSERT_EQ(symlink("nirgends", d.host("x.lid").c_str()), 0); },
       false, S_IFLNK},
      {"link to a directory",
       [](const TempDrives& d) {
         d.make_dir("ziel");
         ASSERT_EQ(symlink("ziel", d.host("x.lid").c_str()), 0);
       },
       false, S_IFLNK},
      {"directory", [](const TempDrives& d) { d.make_dir("x.lid"); }, false, S_IFDIR},
      {"socket",
       [](const TempDrives& d) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         const std::string path = d.host("x.lid");
         ASSERT_LT(path.size(), sizeof addr.sun_path);
         path.copy(addr.sun_path, path.size());
         ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
         close(fd);
       },
       false, S_IFSOCK},
      // A copy of /dev/null in the drive's own folder (where the test may make one).
      {"device",
       [](const TempDrives& d) {
         (void)mknod(d.host("x.lid").c_str(), S_IFCHR | 0666, makedev(1, 3));
       },
       false, S_IFCHR},
      {"link to a file on another drive", [&](const TempDrives& d) { target(d, 'D', false); },
       false, S_IFLNK},
      {"link to another user's file on another drive",
       [&](const TempDrives& d) { target(d, 'D', true); }, false, S_IFLNK},
      {"link to another user's file on the drive",
       [&](const TempDrives& d) { target(d, 'C', true); }, true, S_IFLNK},
  };
  for (const auto& c : cases) {
    TestPlatform q;
    TempDrives d(TempDrives::Drives::c_and_d);
    c.make(d);
    if (struct stat made{}; lstat(d.host("x.lid").c_str(), &made) != 0) {
      std::cout << "[ SKIPPED  ] " << c.what << ": cannot be made here\n";
      continue;
    }
    q.show_editor();
    rest = "alt.lid";
    q.keys.type_text("x\r ");
    EXPECT_FALSE(run_dialog()) << c.what;
    EXPECT_TRUE(q.shows(1, 20, "  Die Datei \"x.lid\" ist schon vorhanden!!")) << c.what;

    q.keys.type_text("x\r  ");
    EXPECT_EQ(run_dialog(), c.replaced) << c.what;
    struct stat st {};
    ASSERT_EQ(lstat(d.host("x.lid").c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.what;
    if (c.replaced) {
      const char* file = c.type == S_IFLNK ? "ziel.lid" : "x.lid";
      EXPECT_EQ(d.read_file(file), kDefaultMelody) << c.what;
      EXPECT_EQ(rest, "x.lid") << c.what;
    } else {
      EXPECT_TRUE(q.shows(1, 19, "  Datei \" C:\\x.lid \"")) << c.what;
      EXPECT_TRUE(q.shows(1, 20, "  geht nicht zu speichern!")) << c.what;
      for (const char drive : {'C', 'D'}) {
        if (d.exists("ziel.lid", drive)) {
          EXPECT_EQ(d.read_file("ziel.lid", drive), bytes("alt")) << c.what;
        }
      }
    }
    struct stat kept {};
    if (lstat(d.host("ziel.lid").c_str(), &kept) == 0 && as_root && c.replaced) {
      EXPECT_EQ(kept.st_uid, c.what == std::string("link to a file") ? 0u : 65534u) << c.what;
    }
  }
}

// A file without read permission, as a user who is not root meets it: it is asked about
// like any other and replaced with its permission bits.
TEST_F(SaveTest, AFileThatCannotBeReadIsAskedAboutAndReplaced) {
  drives.write_text("x.lid", "alt");
  drives.set_mode("x.lid", 0222);
  const auto as_a_user = [&] {
    if (geteuid() == 0) {
      // The user needs to reach the drive and write into it.
      const std::filesystem::path c_root = drives.root();
      chmod(c_root.parent_path().c_str(), 0777);
      chmod(c_root.c_str(), 0777);
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    }
    type("x\r ");
    if (run() || !p.shows(1, 20, "  Die Datei \"x.lid\" ist schon vorhanden!!")) _exit(3);
    type("x\r  ");
    _exit(run() && rest == "x.lid" ? 0 : 4);
  };
  EXPECT_EXIT(as_a_user(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(drives.read_file("x.lid"), kDefaultMelody);
  EXPECT_EQ(drives.mode("x.lid"), 0222u);
}

TEST_F(SaveTest, AFileNamedInOtherCaseIsTheSameFile) {
  drives.write_text("ABC.LID", "alt");
  type("abc\r  ");
  EXPECT_TRUE(run());
  EXPECT_EQ(drives.list(), (std::vector<std::string>{"ABC.LID"}));
  EXPECT_EQ(drives.read_file("ABC.LID"), kDefaultMelody);
}

// The names the browser showed keep naming their entries: a file another program adds,
// equal but for case, and a directory that replaces the current one under its alias
// never receive the save.
TEST_F(SaveTest, ASaveGoesWhereTheNamesShownPointWhateverAppearsMeanwhile) {
  const auto listed = [] {
    std::vector<std::string> names;
    dos::ffblk blk;
    for (int r = dos::findfirst("*.*", &blk, dos::FA_DIREC); r == 0; r = dos::findnext(&blk))
      names.push_back(blk.ff_name);
    return names;
  };
  drives.write_text("abc.lid", "meine");
  EXPECT_EQ(listed(), (std::vector<std::string>{"abc.lid"}));
  drives.write_text("ABC.lid", "fremd");
  type("abc\r ");
  EXPECT_FALSE(run());
  EXPECT_TRUE(p.shows(1, 20, "  Die Datei \"abc.lid\" ist schon vorhanden!!"));
  type("abc\r  ");
  EXPECT_TRUE(run());
  EXPECT_EQ(drives.read_file("abc.lid"), kDefaultMelody);
  EXPECT_EQ(drives.read_file("ABC.lid"), bytes("fremd"));
  EXPECT_EQ(listed(), (std::vector<std::string>{"abc.lid", "ABC~1.LID"}));

  drives.make_dir("Meine Lieder 01");
  drives.start_in("Meine Lieder 01");
  EXPECT_EQ(dos::chdir(".."), 0);
  EXPECT_EQ(dos::chdir("MEINEL~1"), 0);
  std::filesystem::remove(drives.host("Meine Lieder 01"));
  drives.make_dir("Meine Lieder 99");
  type("where\r ");
  EXPECT_FALSE(run());
  EXPECT_TRUE(p.shows(1, 19, "  Datei \" C:\\MEINEL~1\\where.lid \""));
  EXPECT_TRUE(drives.list("Meine Lieder 99").empty());
}

TEST_F(SaveTest, WriteProtectionShowsScreenDAndWritesNothing) {
  const struct {
    const char* what;
    const char* protect;  // host path made read-only
    const char* file;     // an existing file, or none
  } cases[] = {
      {"read-only directory", "", nullptr},
      {"read-only file", "abc.lid", "abc.lid"},
  };
  for (const auto& c : cases) {
    TestPlatform q;
    TempDrives d;
    q.show_editor();
    rest = "alt.lid";
    if (c.file) d.write_text(c.file, "alt");
    d.set_mode(c.protect, c.protect[0] ? 0444 : 0555);
    q.keys.type_text(c.file ? "abc\r  " : "abc\r ");
    try {
      files::abspeichern();
      ADD_FAILURE() << c.what << ": the dialog ended";
    } catch (const platform::NothingScheduled&) {
    }
    EXPECT_TRUE(q.shows(1, 19, "  Datei \" C:\\abc.lid \"")) << c.what;
    EXPECT_EQ(q.fg(3, 19), kRed) << c.what;
    EXPECT_TRUE(q.shows(1, 20, "  geht nicht zu speichern! (Vielleicht SCHREIBGESCHÜTZT!)"))
        << c.what;
    EXPECT_TRUE(q.shows(1, 21, "  WEITER MIT BELIEBIGER TASTE")) << c.what;
    EXPECT_EQ(q.bg(1, 25), kLightGray) << c.what;
    EXPECT_EQ(d.list(), c.file ? std::vector<std::string>{"abc.lid"} : std::vector<std::string>{})
        << c.what;
    if (c.file) {
      EXPECT_EQ(d.read_file("abc.lid"), bytes("alt")) << c.what;
    }
  }
}

// A writable file in a directory that takes no new file cannot be replaced by a new one
// beside it; it is rewritten where it stands (same file, same permission bits). A write
// that fails leaves it as it was: the new content goes over the old only at the close.
TEST_F(SaveTest, AWritableFileInAWriteProtectedDirectoryIsRewrittenInPlace) {
  drives.write_text("abc.lid", "alte Melodie");
  drives.set_mode("abc.lid", 0640);
  const ino_t inode = inode_of(drives.host("abc.lid"));
  drives.set_mode("", 0555);
  type("abc\r  ");
  EXPECT_TRUE(run());
  EXPECT_EQ(drives.read_file("abc.lid"), kDefaultMelody);
  EXPECT_EQ(inode_of(drives.host("abc.lid")), inode);
  EXPECT_EQ(drives.mode("abc.lid"), 0640u);
  EXPECT_EQ(drives.list(), std::vector<std::string>{"abc.lid"});
  EXPECT_EQ(rest, "abc.lid");

  dos::set_disk_faults({3, false});
  type("abc\r  ");
  EXPECT_FALSE(run());
  EXPECT_TRUE(p.shows(1, 20, "  geht nicht zu speichern!"));
  EXPECT_EQ(drives.read_file("abc.lid"), kDefaultMelody);
  dos::set_disk_faults({});

  // A link to a file in a directory that takes new files: that file is replaced whole.
  drives.set_mode("", 0755);
  drives.make_dir("echt");
  drives.write_text("echt/ziel.lid", "alt");
  ASSERT_EQ(symlink("echt/ziel.lid", drives.host("link.lid").c_str()), 0);
  const ino_t before = inode_of(drives.host("echt/ziel.lid"));
  drives.set_mode("", 0555);
  type("link\r  ");
  EXPECT_TRUE(run());
  EXPECT_EQ(drives.read_file("echt/ziel.lid"), kDefaultMelody);
  EXPECT_NE(inode_of(drives.host("echt/ziel.lid")), before);
  EXPECT_TRUE(std::filesystem::is_symlink(drives.host("link.lid")));
  drives.set_mode("", 0755);
}

// The same where the host refuses a new file to the user (a directory of another owner):
// the test runs again as an unprivileged user.
TEST(SaveInPlace, AWritableFileInADirectoryTheUserMayNotWriteIsRewrittenInPlace) {
  if (const char* dir = std::getenv("TUERGONG_TEST_DIR")) {
    TestPlatform p;
    dos::DriveInstallation drives({{'C', dir}}, dir);
    p.show_editor();
    p.keys.type_text("abc\r  ");
    EXPECT_TRUE(run_dialog());
    EXPECT_EQ(rest, "abc.lid");
    return;
  }
  if (getuid() != 0) GTEST_SKIP() << "needs root to make a directory the test user may not write";
  TempDrives drives;
  drives.write_text("abc.lid", "alte Melodie");
  drives.set_mode("abc.lid", 0666);
  drives.set_mode("", 0755);
  chmod(std::filesystem::path(drives.root()).parent_path().c_str(), 0755);
  const ino_t inode = inode_of(drives.host("abc.lid"));
  EXPECT_TRUE(passes_as_unprivileged_user({"TUERGONG_TEST_DIR=" + drives.root()}));
  EXPECT_EQ(drives.read_file("abc.lid"), kDefaultMelody);
  EXPECT_EQ(inode_of(drives.host("abc.lid")), inode);
  EXPECT_EQ(drives.list(), std::vector<std::string>{"abc.lid"});
}

TEST_F(SaveTest, AnyKeyOnTheCreateErrorStartsAfreshWithRestAsBefore) {
  drives.set_mode("", 0555);
  type("abc\r x");
  EXPECT_FALSE(run());
  EXPECT_TRUE(p.shows(1, 19, std::string(80, ' ')));
  EXPECT_EQ(field(), "        ");
  EXPECT_TRUE(p.screen().cursor_visible());
  EXPECT_EQ(rest, "alt.lid");

  type("abc\r x");
  press(key::Esc);
  EXPECT_TRUE(run());
  EXPECT_EQ(rest, "alt.lid");
  EXPECT_TRUE(drives.list().empty());
}

TEST_F(SaveTest, AFailedWriteOrFlushLeavesTheOldFileIntact) {
  const struct {
    const char* what;
    dos::DiskFaults fault;
  } cases[] = {
      {"disk full in the header", {3, false}},
      {"disk full in the lengths", {7, false}},
      {"nothing fits", {0, false}},
      {"flush fails", {-1, true}},
  };
  for (const auto& c : cases) {
    TestPlatform q;
    TempDrives d;
    q.show_editor();
    rest = "alt.lid";
    d.write_text("abc.lid", "alte Melodie");
    dos::set_disk_faults(c.fault);
    q.keys.type_text("abc\r  ");
    try {
      files::abspeichern();
      ADD_FAILURE() << c.what << ": the dialog ended";
    } catch (const platform::NothingScheduled&) {
    }
    EXPECT_TRUE(q.shows(1, 20, "  geht nicht zu speichern!")) << c.what;
    EXPECT_EQ(d.read_file("abc.lid"), bytes("alte Melodie")) << c.what;
    EXPECT_EQ(d.list(), std::vector<std::string>{"abc.lid"}) << c.what;

    dos::set_disk_faults({});  // the disk has room again: the same name saves
    q.keys.type_text("abc\r  ");
    try {
      files::abspeichern();
    } catch (const platform::NothingScheduled&) {
      ADD_FAILURE() << c.what << ": the dialog did not end";
    }
    EXPECT_EQ(d.read_file("abc.lid"), kDefaultMelody) << c.what;
    EXPECT_EQ(rest, "abc.lid") << c.what;
  }
}

TEST_F(SaveTest, ADirectoryLongerThanDosReportsIsRefusedNotCut) {
  // C:\VERZEICH\... : 7 names of 8 letters and backslashes make 62 characters of
  // directory, which still saves; one more name makes 71, which does not.
  std::string dir;
  for (int i = 0; i < 7; ++i) dir.append(i ? "/" : "").append("VERZEICH");
  drives.make_dir(dir + "/NOCHEINS");
  drives.start_in(dir);
  type("abc\r ");
  EXPECT_TRUE(run());
  EXPECT_TRUE(drives.exists(dir + "/abc.lid"));

  drives.start_in(dir + "/NOCHEINS");
  type("abc\r");
  EXPECT_FALSE(run());
  // The whole path, wrapped onto the next row, never cut.
  EXPECT_TRUE(p.shows(1, 19, "  Datei \" C:\\VERZEICH\\"));
  EXPECT_TRUE(p.shows(1, 20, "EINS\\abc.lid \""));
  EXPECT_TRUE(p.shows(1, 21, "  geht nicht zu speichern!"));
  EXPECT_TRUE(drives.list(dir + "/NOCHEINS").empty());
}

TEST_F(SaveTest, SavesTheMelodyOfTheStoreUnchanged) {
  zmax = 2;
  z = 1;
  r_ges = 12;
  no[0] = 13, no[1] = 15, no[2] = 0;
  la[0] = 5, la[1] = 5, la[2] = 3;
  type("drei\r ");
  EXPECT_TRUE(run());
  EXPECT_EQ(drives.read_file("drei.lid"),
            (Bytes{0x01, 0x00, 0x02, 0x00, 0x0C, 0x00, 0x0D, 0x0F, 0x00, 0x05, 0x05, 0x03}));
  EXPECT_EQ(z, 1);
  EXPECT_EQ(zmax, 2);
  EXPECT_EQ(r_ges, 12);
}

TEST_F(SaveTest, F3InTheEditorRunsTheDialogAndReturnsTwo) {
  press(key::F3);
  type("neu\r ");
  EXPECT_EQ(editor::eingabe(), screens::Result::redraw);
  EXPECT_TRUE(drives.exists("neu.lid"));
  EXPECT_EQ(rest, "neu.lid");
}
