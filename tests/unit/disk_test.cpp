// The DOS drives over temporary host directories: drives and current directories,
// case-blind paths, short names and aliases, directory search, files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/console/terminal_signals.h"
#include "platform/disk/dir_view.h"
#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "platform/disk/replace_file.h"
#include "platform/disk/rewrite_in_place.h"
#include "platform/disk/short_names.h"
#include "platform/disk/song_library.h"
#include "platform/disk/wildcard.h"
#include "support/temp_drives.h"

using namespace testing_support;

namespace {

// Every name a search delivers, in order.
std::vector<std::string> search(const char* pattern, int attrib) {
  std::vector<std::string> names;
  dos::ffblk blk;
  for (int r = dos::findfirst(pattern, &blk, attrib); r == 0; r = dos::findnext(&blk))
    names.push_back(blk.ff_name);
  return names;
}

std::string curdir(int drive = 0) {
  std::string d = "?";
  if (dos::getcurdir(drive, d) != 0) return "<fails>";
  return d;
}

std::string read_all(const char* path) {
  const int h = dos::open_read(path);
  if (h < 0) return "<fails>";
  char buf[256];
  const int n = dos::read(h, buf, sizeof buf);
  EXPECT_EQ(dos::close(h), 0);
  return std::string(buf, n > 0 ? n : 0);
}

}  // namespace

TEST(DiskDrives, StartsOnTheDriveAndDirectoryHoldingTheWorkingDirectory) {
  TempDrives drives(TempDrives::Drives::c_and_d);
  drives.make_dir("Lieder/Alt");
  drives.make_dir("X", 'D');
  EXPECT_EQ(dos::getdisk(), 2);
  EXPECT_EQ(curdir(), "");

  drives.start_in("Lieder/Alt");
  EXPECT_EQ(dos::getdisk(), 2);
  EXPECT_EQ(curdir(), "LIEDER\\ALT");  // upper case, as DOS reports it
  EXPECT_EQ(curdir(4), "");

  drives.start_in("X", 'D');
  EXPECT_EQ(dos::getdisk(), 3);
  EXPECT_EQ(curdir(), "X");
  EXPECT_EQ(curdir(3), "");
}

TEST(DiskDrives, EveryDriveKeepsItsOwnCurrentDirectory) {
  TempDrives drives(TempDrives::Drives::c_and_d);
  drives.make_dir("LIEDER");
  drives.make_dir("work", 'D');
  EXPECT_EQ(dos::chdir("C:\\lieder"), 0);
  EXPECT_EQ(dos::chdir("d:work"), 0);  // changes D:'s directory, not the current drive
  EXPECT_EQ(dos::getdisk(), 2);
  EXPECT_EQ(curdir(), "LIEDER");
  EXPECT_EQ(dos::_chdrive(4), 0);
  EXPECT_EQ(dos::getdisk(), 3);
  EXPECT_EQ(curdir(), "WORK");
  EXPECT_EQ(curdir(3), "LIEDER");
  EXPECT_EQ(dos::_chdrive(5), -1);  // E: is no drive
  EXPECT_EQ(dos::_chdrive(0), -1);
  EXPECT_EQ(dos::_chdrive(27), -1);
  EXPECT_EQ(dos::getdisk(), 3);
  std::string unused;
  EXPECT_EQ(dos::getcurdir(5, unused), -1);
}

TEST(DiskPaths, ChdirFollowsDotsAndBackslashesWithoutRegardToCase) {
  TempDrives drives;
  drives.make_dir("Lieder/Alt");
  const struct {
    const char* path;
    int result;
    const char* after;
  } steps[] = {
      {"LIEDER", 0, "LIEDER"},
      {"alt", 0, "LIEDER\\ALT"},
      {"..", 0, "LIEDER"},
      {".", 0, "LIEDER"},
      {"\\", 0, ""},
      {"C:\\LIEDER\\ALT\\", 0, "LIEDER\\ALT"},
      {"..\\..", 0, ""},
      {"..", -1, ""},
      {"C:/lieder/./alt/../Alt", 0, "LIEDER\\ALT"},
      {"\\NICHTDA", -1, "LIEDER\\ALT"},
      {"Z:\\", -1, "LIEDER\\ALT"},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(dos::chdir(s.path), s.result) << s.path;
    EXPECT_EQ(curdir(), s.after) << s.path;
  }
}

TEST(DiskFiles, OpensWithoutRegardToCaseAndWritesWhatIsRead) {
  TempDrives drives;
  drives.make_dir("lieder");
  drives.write_text("lieder/abc.lid", "melodie");
  EXPECT_EQ(read_all("C:\\LIEDER\\ABC.LID"), "melodie");
  EXPECT_EQ(read_all("c:\\Lieder\\Abc.Lid"), "melodie");
  EXPECT_EQ(read_all("C:\\LIEDER"), "<fails>");
  EXPECT_EQ(read_all("C:\\LIEDER\\XYZ.LID"), "<fails>");

  const int h = dos::create_rw("C:\\LIEDER\\NEU.LID");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos::write(h, "abc", 3), 3);
  EXPECT_EQ(dos::close(h), 0);
  EXPECT_EQ(drives.read_file("lieder/NEU.LID"), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(dos::close(h), -1);  // already closed
}

TEST(DiskSearch, ListsFilesAndDirectoriesByAttribute) {
  TempDrives drives;
  drives.make_dir("LIEDER/ALT");
  drives.write_text("LIEDER/b.lid", "");
  drives.write_text("LIEDER/a.txt", "");
  drives.write_text("LIEDER/.versteckt", "");
  ASSERT_EQ(dos::chdir("C:\\LIEDER"), 0);
  EXPECT_EQ(search("C:\\LIEDER\\*.*", dos::FA_ARCH), (std::vector<std::string>{"a.txt", "b.lid"}));
  EXPECT_EQ(search("C:\\LIEDER\\*.*", dos::FA_DIREC),
            (std::vector<std::string>{".", "..", "a.txt", "ALT", "b.lid"}));
  EXPECT_EQ(search("*.LID", dos::FA_ARCH), (std::vector<std::string>{"b.lid"}));
  EXPECT_EQ(search("C:\\*.*", dos::FA_DIREC), (std::vector<std::string>{"LIEDER"}));
}

TEST(DiskShortNames, ValidNamesStayAndOthersGetUniqueAliases) {
  const struct {
    std::vector<std::string> host;
    std::vector<std::string> dos;  // in the same order
  } cases[] = {
      {{"lied1.lid", "README", "a.b"}, {"lied1.lid", "README", "a.b"}},
      {{"Meine Lieder.lid"}, {"MEINEL~1.LID"}},
      {{"langername.lid", "langername2.lid"}, {"LANGER~1.LID", "LANGER~2.LID"}},
      {{"archiv.tar.gz"}, {"ARCHIV~1.GZ"}},
      {{"x.json"}, {"X~1.JSO"}},
      {{"Größe.lid", "ü"}, {"GR__E~1.LID", "_~1"}},  // non-ASCII as "_", ASCII only
      {{"a+b=c.lid"}, {"A_B_C~1.LID"}},
      {{"abc.", "abc..lid"}, {"ABC~1", "ABC~1.LID"}},
      // Names equal but for case: the first in byte order keeps it (upper case first).
      {{"abc.lid", "ABC.LID", "Abc.lid"}, {"ABC~2.LID", "ABC.LID", "ABC~1.LID"}},
      // An alias never takes a name the directory already has.
      {{"ABC~1.LID", "abcdefghij.lid"}, {"ABC~1.LID", "ABCDEF~1.LID"}},
      {{"ABCDEF~1.LID", "abcdefghij.lid"}, {"ABCDEF~1.LID", "ABCDEF~2.LID"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::disk::assign_short_names(c.host), c.dos) << c.host[0];
    std::vector<std::string> reversed(c.host.rbegin(), c.host.rend());
    std::vector<std::string> expected(c.dos.rbegin(), c.dos.rend());
    EXPECT_EQ(dos::disk::assign_short_names(reversed), expected) << c.host[0] << ", other order";
  }
  // The tenth alias of a base gives up one more letter.
  std::vector<std::string> many;
  for (int i = 0; i < 10; ++i) many.push_back("melodie nummer " + std::to_string(i) + ".lid");
  EXPECT_EQ(dos::disk::assign_short_names(many).back(), "MELOD~10.LID");
}

TEST(DiskShortNames, ManyNamesWithACommonPrefixNumberOnWithoutGaps) {
  // 120 long names of one base, with the names ~3, ~10 and ~100 already taken (two by
  // valid short names, one by an entry listed before that has gone), and names of another
  // base that cut to the same six letters: every alias is the lowest number free, in byte
  // order of the names.
  std::vector<std::string> host = {"MELODI~3.LID", "MELOD~10.LID"};
  for (int i = 0; i < 120; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "melodie nummer %03d.lid", i);
    host.push_back(name);
  }
  host.push_back("melodix.lid.lid");  // sorts behind the others: MELODI, number 120 on
  dos::disk::ShortNameBook book;
  book.assign({"MELO~100.LID"});
  const auto dos = book.assign(host);
  EXPECT_EQ(dos[0], "MELODI~3.LID");
  EXPECT_EQ(dos[1], "MELOD~10.LID");
  EXPECT_EQ(dos[2], "MELODI~1.LID");
  EXPECT_EQ(dos[3], "MELODI~2.LID");
  EXPECT_EQ(dos[4], "MELODI~4.LID");
  EXPECT_EQ(dos[8], "MELODI~8.LID");
  EXPECT_EQ(dos[9], "MELODI~9.LID");
  EXPECT_EQ(dos[10], "MELOD~11.LID");       // ~10 is taken
  EXPECT_EQ(dos[10 + 88], "MELOD~99.LID");  // the last with two digits
  EXPECT_EQ(dos[10 + 89], "MELO~101.LID");  // ~100 stays with the entry that has gone
  EXPECT_EQ(dos[121], "MELO~123.LID");      // the last of the 120
  EXPECT_EQ(dos[122], "MELO~124.LID");      // the other base of the same six letters
}

// A directory only walked through hands out the names that are valid short names and no
// alias; listed later, it gives the aliases a first listing would have given, and the
// names handed out on the way keep theirs (also against a name that would take one).
TEST(DiskShortNames, AliasesWaitUntilTheDirectoryIsListed) {
  using Aliases = dos::disk::ShortNameBook::Aliases;
  const std::vector<std::string> host = {"ARBEIT", "arbeit", "melodie b.lid", "melodie a.lid",
                                         "MELODI~1.LID"};
  dos::disk::ShortNameBook book;
  EXPECT_EQ(book.assign(host, Aliases::later),
            (std::vector<std::string>{"ARBEIT", "", "", "", "MELODI~1.LID"}));
  EXPECT_FALSE(book.handed_out("MELODI~2.LID"));
  const std::vector<std::string> listed = {"ARBEIT", "ARBEIT~1", "MELODI~3.LID", "MELODI~2.LID",
                                           "MELODI~1.LID"};
  EXPECT_EQ(book.assign(host), listed);
  EXPECT_EQ(dos::disk::assign_short_names(host), listed);
  EXPECT_EQ(book.assign(host, Aliases::later), listed);  // what was handed out stays
}

TEST(DiskShortNames, ANameHandedOutNamesItsEntryForTheWholeRun) {
  // One directory listed again and again: its names in the listing before the last, then
  // the last listing and the short names it shows (in the same order).
  using Names = std::vector<std::string>;
  const struct {
    const char* what;
    std::vector<Names> before;
    Names last;
    Names dos;
  } cases[] = {
      {"an alias stays when the directory gains names",
       {{"Meine Lieder B"}},
       {"Meine Lieder A", "Meine Lieder B"},
       {"MEINEL~2", "MEINEL~1"}},
      {"a newcomer spelt like an alias gets one of its own",
       {{"Meine Lieder B"}},
       {"MEINEL~1", "Meine Lieder B"},
       {"MEINEL~2", "MEINEL~1"}},
      {"a newcomer equal but for case to a plain name gets an alias",
       {{"abc.lid"}},
       {"ABC.lid", "abc.lid"},
       {"ABC~1.LID", "abc.lid"}},
      {"the alias of an entry that has gone is not handed on",
       {{"Meine Lieder 01", "Meine Lieder 02"}, {"Meine Lieder 02"}},
       {"Meine Lieder 02", "Meine Lieder 99"},
       {"MEINEL~2", "MEINEL~3"}},
      {"nor is the plain name of an entry that has gone",
       {{"abc.lid"}, {}},
       {"ABC.LID"},
       {"ABC~1.LID"}},
      {"an entry that comes back has its name again",
       {{"abc.lid", "Meine Lieder"}, {}},
       {"Meine Lieder", "abc.lid"},
       {"MEINEL~1", "abc.lid"}},
  };
  for (const auto& c : cases) {
    for (const bool reversed : {false, true}) {
      const auto order = [&](Names n) {
        if (reversed) std::reverse(n.begin(), n.end());
        return n;
      };
      dos::disk::ShortNameBook book;
      for (const Names& listing : c.before) book.assign(order(listing));
      EXPECT_EQ(book.assign(order(c.last)), order(c.dos))
          << c.what << (reversed ? ", reversed" : "");
    }
  }
}

TEST(DiskShortNames, AFileTheProgramMakesTakesTheNameItWasSavedUnder) {
  dos::disk::ShortNameBook book;
  EXPECT_EQ(book.assign({"ABC.LID", "abc.lid"}),
            (std::vector<std::string>{"ABC.LID", "ABC~1.LID"}));
  book.assign({});                            // both have gone
  book.give("abc.lid", "abc.lid");            // saved as abc where ABC.LID was
  EXPECT_TRUE(book.handed_out("abc~1.lid"));  // the name abc.lid had stays taken
  EXPECT_EQ(book.assign({"ABC.LID", "abc.lid"}),
            (std::vector<std::string>{"ABC~2.LID", "abc.lid"}));
}

TEST(DiskShortNames, ANameSavedLikeAnAliasIsNeverAnAliasOfAnother) {
  // Saved under a name of the aliases' form, which stays taken when the file has gone.
  dos::disk::ShortNameBook book;
  book.give("MEINEL~1", "meinel~1");
  EXPECT_EQ(book.assign({"Meine Lieder"}), (std::vector<std::string>{"MEINEL~2"}));
}

TEST(DiskShortNames, AFileSavedTwiceUnderItsNameHoldsItAlone) {
  // Saved twice: the name stays its own, and once it has gone, a file the program makes
  // under the same name takes it; the first, if it comes back, gets an alias.
  dos::disk::ShortNameBook book;
  book.give("LIED.LID", "lied.lid");
  book.give("LIED.LID", "lied.lid");
  EXPECT_EQ(book.assign({"lied.lid"}), (std::vector<std::string>{"LIED.LID"}));
  book.assign({});
  book.give("LIED.LID", "Lied.lid");
  EXPECT_EQ(book.assign({"Lied.lid", "lied.lid"}),
            (std::vector<std::string>{"LIED.LID", "LIED~1.LID"}));
}

TEST(DiskShortNames, ListedNamesNameTheirEntriesWhateverAppearsOrGoes) {
  // The two ways a name went astray: a new file equal but for case to a loaded one, and a
  // directory whose alias was freed while it was the current directory.
  TempDrives drives;
  drives.write_text("abc.lid", "mine");
  drives.make_dir("Meine Lieder 01");
  drives.make_dir("Meine Lieder 02");
  EXPECT_EQ(search("C:\\*.*", dos::FA_DIREC),
            (std::vector<std::string>{"abc.lid", "MEINEL~1", "MEINEL~2"}));
  EXPECT_EQ(dos::chdir("C:\\MEINEL~1"), 0);

  drives.write_text("ABC.lid", "theirs");
  std::filesystem::remove(drives.host("Meine Lieder 01"));
  drives.make_dir("Meine Lieder 99");
  EXPECT_EQ(search("C:\\*.*", dos::FA_DIREC),
            (std::vector<std::string>{"abc.lid", "ABC~1.LID", "MEINEL~2", "MEINEL~3"}));
  EXPECT_EQ(read_all("C:\\abc.lid"), "mine");
  EXPECT_EQ(read_all("C:\\ABC.LID"), "mine");
  EXPECT_EQ(read_all("C:\\abc~1.lid"), "theirs");
  EXPECT_TRUE(dos::entry_exists("C:\\ABC.LID"));

  // The current directory has gone: its name names nothing, and nothing is made there.
  EXPECT_EQ(curdir(), "MEINEL~1");
  EXPECT_EQ(dos::chdir("C:\\MEINEL~1"), -1);
  EXPECT_FALSE(dos::entry_exists("C:\\MEINEL~1"));
  EXPECT_LT(dos::create_replacement("C:\\MEINEL~1\\where.lid"), 0);
  EXPECT_LT(dos::create_rw("where.lid"), 0);
  EXPECT_TRUE(drives.list("Meine Lieder 99").empty());

  // A file that went: its name names nothing until the program makes a file under it.
  std::filesystem::remove(drives.host("abc.lid"));
  EXPECT_EQ(read_all("C:\\abc.lid"), "<fails>");
  EXPECT_FALSE(dos::entry_exists("C:\\abc.lid"));
  const int h = dos::create_rw("C:\\ABC.LID");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos::write(h, "new", 3), 3);
  EXPECT_EQ(dos::close(h), 0);
  EXPECT_EQ(search("C:\\*.LID", dos::FA_ARCH), (std::vector<std::string>{"ABC.LID", "ABC~1.LID"}));
  EXPECT_EQ(read_all("C:\\abc.lid"), "new");
  EXPECT_EQ(read_all("C:\\abc~1.lid"), "theirs");
}

// A directory big enough for the ways a big one is read: its names sorted a word of 8
// bytes at a time (names that share whole words, end on a word's edge, hold bytes above
// 127), its aliases in that order, its search put in order a stretch at a time, its book
// indexed in bulk. It must list as the plain sort and a fresh book of the same names do.
TEST(DiskSearch, ABigDirectoryListsInTheOrderAndWithTheNamesOfASmallOne) {
  TempDrives drives;
  std::vector<std::string> host = {"melodie nummer 0", "melodie nummer", "melodien",
                                   "ABC.LID",          "abc.lid",        "Abc.lid",
                                   "MELODI~3.LID",     "MELOD~12.LID",   "zz.lid"};
  char name[40];
  for (int i = 0; i < 1100; ++i) {
    std::snprintf(name, sizeof name, "melodie nummer %04d.lid", i);
    host.emplace_back(name);
  }
  for (int i = 0; i < 60; ++i) {
    std::snprintf(name, sizeof name,
                  "Gr\xc3\xb6\xc3\x9f"
                  "e %02d.lid",
                  i);
    host.emplace_back(name);
    std::snprintf(name, sizeof name, "L%03d.LID", i);
    host.emplace_back(name);
  }
  for (int i = 0; i < 30; ++i) {  // names that end on a word's edge, and go on past it
    std::snprintf(name, sizeof name, "wort%04d", i);
    for (const char* more : {"", " b", " a"}) host.push_back(name + std::string(more));
  }
  for (const std::string& h : host) drives.write_text(h, h);
  for (int i = 0; i < 30; ++i) {
    std::snprintf(name, sizeof name, "Meine Lieder %02d", i);
    drives.make_dir(name);
    host.emplace_back(name);
  }
  // What the names should list as: sorted as strings, given their short names by a book
  // that saw the same listings, in DOS order (upper case).
  dos::disk::ShortNameBook book;
  std::vector<std::string> dos_names;
  const auto dos_order = [&] {
    std::vector<std::string> names = dos_names;
    std::sort(names.begin(), names.end(), dos::disk::name_before);
    return names;
  };
  // The content of a file by the short name the book gave it: each file holds its host name.
  const auto opens_as_given = [&](const std::string& host_name) {
    const size_t k =
        static_cast<size_t>(std::find(host.begin(), host.end(), host_name) - host.begin());
    return read_all(("C:\\" + dos_names.at(k)).c_str()) == host_name;
  };

  dos_names = book.assign(host);
  const auto view = dos::disk::read_dir_view(drives.root());
  ASSERT_TRUE(view);
  std::vector<std::string> read;
  for (const dos::disk::Entry& e : view->entries) read.emplace_back(e.host_name);
  std::vector<std::string> sorted = host;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(read, sorted);
  EXPECT_EQ(search("C:\\*.*", dos::FA_DIREC), dos_order());
  for (const char* h : {"melodie nummer 0", "melodie nummer 0999.lid", "Abc.lid", "zz.lid"})
    EXPECT_TRUE(opens_as_given(h)) << h;

  // Listed again with one name more: every name keeps its short name, the new one takes
  // the next free.
  const std::string added = "melodie nummer 0000 neu.lid";
  drives.write_text(added, added);
  host.push_back(added);
  dos_names = book.assign(host);
  EXPECT_EQ(search("C:\\*.*", dos::FA_DIREC), dos_order());
  for (const std::string& h : {added, std::string("melodie nummer 0000.lid")})
    EXPECT_TRUE(opens_as_given(h)) << h;
  EXPECT_NE(dos_names.back(), dos::disk::assign_short_names(host).back());  // not a fresh book's
}

// A directory searched twice in a row is read once; every change in between shows in the
// second search all the same, and so does a path that now leads to another directory.
TEST(DiskSearch, ASearchRightAfterAnotherShowsEveryChangeBetweenThem) {
  namespace fs = std::filesystem;
  TempDrives drives;
  drives.make_dir("P/LIEDER/ALT");
  drives.write_text("P/LIEDER/a.lid", "");
  drives.write_text("P/LIEDER/b.lid", "");
  const char* all = "C:\\P\\LIEDER\\*.*";
  EXPECT_EQ(search(all, dos::FA_ARCH), (std::vector<std::string>{"a.lid", "b.lid"}));
  EXPECT_EQ(search(all, dos::FA_DIREC),
            (std::vector<std::string>{".", "..", "a.lid", "ALT", "b.lid"}));
  const struct {
    const char* change;
    std::function<void()> make;
    std::vector<std::string> files, everything;
  } cases[] = {
      {"a file made",
       [&] { drives.write_text("P/LIEDER/c.lid", ""); },
       {"a.lid", "b.lid", "c.lid"},
       {".", "..", "a.lid", "ALT", "b.lid", "c.lid"}},
      {"a file renamed",
       [&] { fs::rename(drives.host("P/LIEDER/b.lid"), drives.host("P/LIEDER/d.lid")); },
       {"a.lid", "c.lid", "d.lid"},
       {".", "..", "a.lid", "ALT", "c.lid", "d.lid"}},
      {"a file become a directory",
       [&] {
         fs::remove(drives.host("P/LIEDER/a.lid"));
         drives.make_dir("P/LIEDER/a.lid");
       },
       {"c.lid", "d.lid"},
       {".", "..", "a.lid", "ALT", "c.lid", "d.lid"}},
      {"a directory removed",
       [&] { fs::remove(drives.host("P/LIEDER/ALT")); },
       {"c.lid", "d.lid"},
       {".", "..", "a.lid", "c.lid", "d.lid"}},
      {"the path led to another directory",
       [&] {
         fs::rename(drives.host("P"), drives.host("Q"));
         drives.make_dir("P/LIEDER");
         drives.write_text("P/LIEDER/x.lid", "");
       },
       {"x.lid"},
       {".", "..", "x.lid"}},
  };
  for (const auto& c : cases) {
    c.make();
    EXPECT_EQ(search(all, dos::FA_ARCH), c.files) << c.change;
    EXPECT_EQ(search(all, dos::FA_DIREC), c.everything) << c.change;
  }
}

TEST(DiskShortNames, AliasesOpenListAndChangeDirectoryLikeTheHostNames) {
  TempDrives drives;
  drives.make_dir("Meine Lieder");
  drives.write_text("Meine Lieder/Hochzeitsmarsch.lid", "marsch");
  drives.write_text("Meine Lieder/abc.lid", "klein");
  drives.write_text("Meine Lieder/ABC.LID", "GROSS");
  EXPECT_EQ(search("C:\\*.*", dos::FA_DIREC), (std::vector<std::string>{"MEINEL~1"}));
  EXPECT_EQ(search("C:\\MEINEL~1\\*.*", dos::FA_ARCH),
            (std::vector<std::string>{"ABC.LID", "ABC~1.LID", "HOCHZE~1.LID"}));
  // Every listed name opens the entry it stands for, in any case, as the browser hands it on.
  EXPECT_EQ(read_all("C:\\meinel~1\\hochze~1.lid"), "marsch");
  EXPECT_EQ(read_all("C:\\MEINEL~1\\abc.lid"), "GROSS");
  EXPECT_EQ(read_all("C:\\MEINEL~1\\abc~1.lid"), "klein");
  // The host names are accepted too.
  EXPECT_EQ(read_all("C:\\Meine Lieder\\Hochzeitsmarsch.lid"), "marsch");
  EXPECT_EQ(read_all("C:\\meine lieder\\hochzeitsmarsch.lid"), "marsch");
  EXPECT_EQ(dos::chdir("C:\\Meine Lieder"), 0);
  EXPECT_EQ(curdir(), "MEINEL~1");
  EXPECT_EQ(dos::chdir("\\"), 0);
  EXPECT_EQ(dos::chdir("meinel~1"), 0);
  EXPECT_EQ(curdir(), "MEINEL~1");
  EXPECT_EQ(read_all("hochze~1.lid"), "marsch");
}

TEST(DiskSearch, WildcardsMatchTheNameAndExtensionFields) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "LIED.LID", true},
      {"*.*", "README", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.lid", "lied.LID", true},
      {"*.LID", "LIED.TXT", false},
      {"*.lid", "README", false},
      {"*", "README", true},
      {"*", "LIED.LID", false},
      {"?.lid", "A.LID", true},
      {"?.lid", "AB.LID", false},
      {"lied?.*", "LIED.LID", true},
      {"lied?.*", "LIED1.LID", true},
      {"lied?.*", "LIED12.LID", false},
      {"l*x.lid", "LIED.LID", true},
      {"*.l?d", "A.LID", true},
      {"*.l?d", "A.LD", false},
      {"*.*", "ABCDEFGH.XYZ", true},
      {"ABC.LID", "abc.lid", true},
      {"ABC", "ABC.LID", false},
      {"*.", "README", true},
      {"*.lid", ".", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos::disk::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DiskSearch, HidesDotFilesAndAnythingButFilesAndDirectories) {
  TempDrives drives;
  drives.make_dir("lieder");
  drives.make_dir(".git");
  drives.write_text(".profile", "");
  drives.write_text("a.lid", "a");
  drives.write_text("lieder/b.lid", "b");
  ASSERT_EQ(mkfifo(drives.host("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("lieder/b.lid", drives.host("link.lid").c_str()), 0);
  ASSERT_EQ(symlink("lieder", drives.host("dirlink").c_str()), 0);
  ASSERT_EQ(symlink("nirgends", drives.host("tot.lid").c_str()), 0);
  EXPECT_EQ(search("C:\\*.*", dos::FA_ARCH), (std::vector<std::string>{"a.lid", "link.lid"}));
  EXPECT_EQ(search("C:\\*.*", dos::FA_DIREC),
            (std::vector<std::string>{"a.lid", "dirlink", "lieder", "link.lid"}));
  EXPECT_EQ(read_all("C:\\LINK.LID"), "b");
  EXPECT_EQ(read_all("C:\\DIRLINK\\B.LID"), "b");
  EXPECT_EQ(read_all("C:\\FIFO"), "<fails>");
  EXPECT_EQ(dos::chdir("C:\\.git"), -1);
}

TEST(DiskSearch, AttributesTellDirectoriesAndReadOnlyFiles) {
  TempDrives drives;
  drives.make_dir("SUB");
  drives.write_text("nur.lid", "12345");
  drives.set_mode("nur.lid", 0444);
  dos::ffblk blk;
  ASSERT_EQ(dos::findfirst("C:\\*.*", &blk, dos::FA_ARCH),
            0);  // read-only files are ordinary files
  EXPECT_STREQ(blk.ff_name, "nur.lid");
  EXPECT_EQ(blk.ff_attrib, dos::FA_ARCH | dos::FA_RDONLY);
  EXPECT_EQ(blk.ff_fsize, 5u);
  EXPECT_NE(blk.ff_fdate, 0);
  EXPECT_EQ(dos::findnext(&blk), -1);
  EXPECT_EQ(dos::findnext(&blk), -1);
  ASSERT_EQ(dos::findfirst("C:\\SUB\\*.*", &blk, dos::FA_DIREC), 0);
  EXPECT_STREQ(blk.ff_name, ".");
  EXPECT_EQ(blk.ff_attrib & dos::FA_DIREC, dos::FA_DIREC);
  EXPECT_EQ(search("C:\\SUB\\*.*", dos::FA_ARCH), std::vector<std::string>{});
  EXPECT_EQ(search("C:\\SUB\\*.lid", dos::FA_DIREC), std::vector<std::string>{});
  EXPECT_EQ(search("C:\\NICHTDA\\*.*", dos::FA_DIREC), std::vector<std::string>{});
}

TEST(DiskDrives, AnUnmappedLetterIsNoDriveAndAMissingRootFailsOnlyOnAccess) {
  TempDrives drives;
  {
    dos::DriveInstallation more({{'C', drives.root()}, {'E', drives.host("fehlt")}}, drives.root());
    EXPECT_EQ(dos::_chdrive(5), 0);  // the drive is selected without touching its medium
    EXPECT_EQ(curdir(), "");
    EXPECT_EQ(search("E:\\*.*", dos::FA_DIREC), std::vector<std::string>{});
    EXPECT_EQ(dos::open_read("E:\\a.lid"), -1);
    EXPECT_EQ(dos::_chdrive(3), 0);
  }
  EXPECT_EQ(dos::_chdrive(5), -1);  // the table before is back
  EXPECT_EQ(dos::open_read("E:\\a.lid"), -1);
  EXPECT_EQ(search("D:\\*.*", dos::FA_DIREC), std::vector<std::string>{});
}

TEST(DiskDrives, EnvironmentMapsTheDrivesAndTheLongestRootHoldsTheStart) {
  TempDrives drives;
  drives.make_dir("musik/Lieder");
  drives.make_dir("andere");
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  const struct {
    const char* c;         // TUERGONG_DRIVE_C, relative to the temporary root; null for unset
    const char* d;         // TUERGONG_DRIVE_D
    const char* start_in;  // working directory
    int drive;
    const char* dir;
  } cases[] = {
      {"", "musik", "musik/Lieder", 3, "LIEDER"},  // D:'s root is the longer match
      {"", nullptr, "musik/Lieder", 2, "MUSIK\\LIEDER"},
      {"andere", "musik", "musik", 3, ""},
      {"andere", "musik", "", 2, ""},  // on no drive: the root of C:
  };
  for (const auto& c : cases) {
    const std::string c_root = drives.host(c.c);
    setenv("TUERGONG_DRIVE_C", c_root.c_str(), 1);
    if (c.d) {
      setenv("TUERGONG_DRIVE_D", drives.host(c.d).c_str(), 1);
    } else {
      unsetenv("TUERGONG_DRIVE_D");
    }
    ASSERT_EQ(::chdir(drives.host(c.start_in).c_str()), 0);
    dos::install_drives_from_environment();
    EXPECT_EQ(dos::getdisk(), c.drive) << c.start_in;
    EXPECT_EQ(curdir(), c.dir) << c.start_in;
    EXPECT_EQ(dos::_chdrive(4), c.d ? 0 : -1) << c.start_in;
  }
  unsetenv("TUERGONG_DRIVE_C");
  unsetenv("TUERGONG_DRIVE_D");
  ASSERT_EQ(::chdir(old_cwd), 0);
  dos::install_drives_from_environment();  // C: is "/" now
  EXPECT_EQ(dos::chdir("C:\\"), 0);
  EXPECT_EQ(search("C:\\*.*", dos::FA_DIREC).empty(), false);
}

TEST(DiskDrives, TheSongLibraryIsFoundBesideTheProgram) {
  TempDrives drives;
  drives.make_dir("usr/bin");
  drives.make_dir("usr/share/tuergong/LIEDER");
  drives.make_dir("build/LIEDER");
  drives.make_dir("elsewhere");
  const struct {
    const char* program;
    const char* library;  // "" for none
  } cases[] = {
      {"usr/bin/tuergong", "usr/share/tuergong/LIEDER"},  // installed below a prefix
      {"build/tuergong", "build/LIEDER"},                 // the build folder
      {"elsewhere/tuergong", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos::song_library_beside(drives.host(c.program)),
              c.library[0] ? drives.host(c.library) : "")
        << c.program;
}

TEST(DiskDrives, TuergongDriveLOfTheUserWinsAndNoneOrEmptyTurnsItOff) {
  TempDrives drives;
  const struct {
    const char* value;  // nullptr: unset
    bool mapped;
  } cases[] = {{"none", false}, {"", false}, {nullptr, false}, {"/", true}};
  for (const auto& c : cases) {
    if (c.value)
      setenv("TUERGONG_DRIVE_L", c.value, 1);
    else
      unsetenv("TUERGONG_DRIVE_L");
    EXPECT_EQ(dos::library_drive_from_environment(), "")
        << (c.value ? c.value : "unset") << ": the unit tests have no library beside them";
    dos::install_drives_from_environment();
    EXPECT_EQ(dos::_chdrive(12) == 0, c.mapped) << (c.value ? c.value : "unset");
    EXPECT_EQ(dos::library_drive(), -1);
  }
  unsetenv("TUERGONG_DRIVE_L");
}

TEST(DiskFiles, CreateEmptiesAnExistingFileAndRefusesWhatDosCannotName) {
  TempDrives drives;
  drives.write_text("Alt.LID", "alter Inhalt");
  const int h = dos::create_rw("C:\\alt.lid");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos::close(h), 0);
  EXPECT_EQ(drives.list(), std::vector<std::string>{"Alt.LID"});
  EXPECT_TRUE(drives.read_file("Alt.LID").empty());
  EXPECT_EQ(dos::create_rw("C:\\zu langer name.lid"), -1);
  EXPECT_EQ(dos::create_rw("C:\\NICHTDA\\neu.lid"), -1);
  EXPECT_EQ(dos::create_rw("C:\\"), -1);
  drives.make_dir("SUB");
  EXPECT_EQ(dos::create_rw("C:\\SUB"), -1);
  EXPECT_EQ(dos::read(99, nullptr, 0), -1);
  EXPECT_EQ(dos::write(-1, "x", 1), -1);
}

TEST(DiskFiles, AReplacementTouchesTheTargetOnlyWhenItIsComplete) {
  TempDrives drives;
  drives.make_dir("echt");
  drives.write_text("echt/ziel.lid", "alt");
  drives.set_mode("echt/ziel.lid", 0604);
  const bool as_root = geteuid() == 0;
  if (as_root) {
    ASSERT_EQ(chown(drives.host("echt/ziel.lid").c_str(), 1234, 1235), 0);
  }
  ASSERT_EQ(symlink("echt/ziel.lid", drives.host("link.lid").c_str()), 0);

  int h = dos::create_replacement("C:\\ECHT\\ZIEL.LID");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos::write(h, "neu", 3), 3);
  EXPECT_EQ(drives.read_file("echt/ziel.lid"), (std::vector<uint8_t>{'a', 'l', 't'}));
  EXPECT_EQ(search("C:\\ECHT\\*.*", dos::FA_DIREC),
            (std::vector<std::string>{".", "..", "ziel.lid"}));
  dos::discard(h);
  EXPECT_EQ(drives.list("echt"), std::vector<std::string>{"ziel.lid"});
  EXPECT_EQ(drives.read_file("echt/ziel.lid"), (std::vector<uint8_t>{'a', 'l', 't'}));

  // Through the link: the file it points to is replaced, the link stays.
  h = dos::create_replacement("C:\\link.lid");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos::write(h, "neu", 3), 3);
  EXPECT_EQ(dos::close(h), 0);
  EXPECT_EQ(drives.read_file("echt/ziel.lid"), (std::vector<uint8_t>{'n', 'e', 'u'}));
  EXPECT_EQ(drives.mode("echt/ziel.lid"), 0604u);
  struct stat st {};
  ASSERT_EQ(stat(drives.host("echt/ziel.lid").c_str(), &st), 0);
  if (as_root) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 1235u);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(drives.host("link.lid")));

  // A new file gets ordinary read and write permission.
  h = dos::create_replacement("C:\\neu.lid");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos::close(h), 0);
  EXPECT_EQ(drives.mode("neu.lid") & 0600, 0600u);
}

// A file made in pieces (a converter's WAV output) takes the target's name only when the
// last piece is written; a producer that stops leaves the target and the folder as they were.
TEST(DiskFiles, AFileWrittenInPiecesReplacesTheTargetOnlyWhenComplete) {
  TempDrives drives;
  drives.write_text("ziel.wav", "alt");
  const std::string target = drives.host("ziel.wav");
  const std::vector<uint8_t> piece(70'000, 'x');
  using dos::disk::PieceWriter;

  int pieces = 0;
  errno = 0;
  EXPECT_FALSE(dos::disk::write_file_replacing(
      target,
      [&](const PieceWriter& write) {
        ++pieces;
        return write(piece) && false;  // gives up after the first piece
      },
      dos::disk::Overwrite::allowed));
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(pieces, 1);
  EXPECT_EQ(drives.read_file("ziel.wav"), (std::vector<uint8_t>{'a', 'l', 't'}));
  EXPECT_EQ(drives.list(), std::vector<std::string>{"ziel.wav"});

  EXPECT_TRUE(dos::disk::write_file_replacing(
      target, [&](const PieceWriter& write) { return write(piece) && write(piece); },
      dos::disk::Overwrite::allowed));
  EXPECT_EQ(drives.read_file("ziel.wav").size(), 2 * piece.size());
  EXPECT_EQ(drives.list(), std::vector<std::string>{"ziel.wav"});

  errno = 0;
  EXPECT_FALSE(dos::disk::write_file_replacing(
      target, [&](const PieceWriter& write) { return write(piece); }, dos::disk::Overwrite::never));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(drives.read_file("ziel.wav").size(), 2 * piece.size());
}

// The in-place rewrite opens nothing but a regular file (or a link to one): a folder,
// fifo or device is refused without an open, which an inotify watch on the folder would
// see, and nothing is emptied.
TEST(DiskFiles, TheInPlaceRewriteOpensNoFolderFifoOrDevice) {
  TempDrives drives;
  drives.make_dir("folder");
  drives.write_text("file", "old");
  ASSERT_EQ(::mkfifo(drives.host("fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink("file", drives.host("link"));
  // A copy of /dev/null's node, where this user may make devices.
  const bool device = ::mknod(drives.host("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, drives.root().c_str(), IN_OPEN), 0);
  const auto opened = [&] {  // the names opened since last asked
    std::vector<std::string> names;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        names.emplace_back(e->len ? e->name : "");
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    return names;
  };
  for (const char* name : {"folder", "fifo", "device"}) {
    if (std::string(name) == "device" && !device) continue;
    errno = 0;
    dos::disk::InPlace refused;
    EXPECT_FALSE(dos::disk::open_in_place(drives.host(name), refused)) << name;
    EXPECT_EQ(errno, EEXIST) << name;
    EXPECT_EQ(opened(), std::vector<std::string>{}) << name << " was opened";
  }
  dos::disk::InPlace file;
  ASSERT_TRUE(dos::disk::open_in_place(drives.host("link"), file));
  EXPECT_EQ(opened(), std::vector<std::string>{"file"});
  file.bytes = {'n', 'e', 'w'};
  EXPECT_TRUE(dos::disk::finish_in_place(file));
  EXPECT_EQ(drives.read_file("file"), (std::vector<uint8_t>{'n', 'e', 'w'}));
  ::close(watch);
}

// The converter's writer follows a link only where the running user owns the link, every
// link behind it and the file: another user's link, a link through one, and a link to
// another user's file are refused and leave the file as it was.
TEST(DiskFiles, AReplacementFollowsOnlyTheUsersOwnLinks) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  constexpr uid_t kOther = 65534;
  TempDrives drives;
  const auto link = [&](const char* name, const char* to, uid_t owner) {
    std::filesystem::create_symlink(to, drives.host(name));
    ASSERT_EQ(::lchown(drives.host(name).c_str(), owner, owner), 0);
  };
  drives.write_text("mine.lid", "old");
  drives.write_text("theirs.lid", "old");
  ASSERT_EQ(::chown(drives.host("theirs.lid").c_str(), kOther, kOther), 0);
  link("planted", "mine.lid", kOther);
  link("to-theirs", "theirs.lid", 0);
  link("hop", "mine.lid", kOther);
  link("via-hop", "hop", 0);
  link("own", "mine.lid", 0);
  link("via-own", "own", 0);
  const struct {
    const char* target;
    const char* file;
    bool written;
  } cases[] = {{"planted", "mine.lid", false},
               {"to-theirs", "theirs.lid", false},
               {"via-hop", "mine.lid", false},
               {"own", "mine.lid", true},
               {"via-own", "mine.lid", true}};
  for (const auto& c : cases) {
    drives.write_text(c.file, "old");
    dos::disk::Refused refused = dos::disk::Refused::no;
    const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
    EXPECT_EQ(dos::disk::write_file_replacing(drives.host(c.target), bytes,
                                              dos::disk::Overwrite::allowed, &refused),
              c.written)
        << c.target;
    EXPECT_EQ(refused, c.written ? dos::disk::Refused::no : dos::disk::Refused::foreign_link)
        << c.target;
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    EXPECT_EQ(drives.read_file(c.file), c.written ? bytes : old) << c.target;
    EXPECT_TRUE(std::filesystem::is_symlink(drives.host(c.target))) << c.target;
  }
}

TEST(DiskFiles, InjectedFaultsStopWritesLikeAFullDisk) {
  TempDrives drives;
  const int h = dos::create_rw("C:\\voll.lid");
  dos::set_disk_faults({5, false});
  EXPECT_EQ(dos::write(h, "abc", 3), 3);
  EXPECT_EQ(dos::write(h, "defg", 4), 2);  // a short count
  EXPECT_EQ(dos::write(h, "x", 1), -1);
  EXPECT_EQ(dos::close(h), 0);
  EXPECT_EQ(drives.read_file("voll.lid"), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e'}));
}

TEST(DiskStrings, SplitCaseAndCompareAsDos) {
  const struct {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"C:\\LIEDER\\ABC.LID", "C:", "\\LIEDER\\", "ABC", ".LID"},
      {"C:\\lied.lid", "C:", "\\", "lied", ".lid"},
      {"notes.txt", "", "", "notes", ".txt"},
      {"C:\\A.B\\README", "C:", "\\A.B\\", "README", ""},
      {"C:\\LIEDER\\..", "C:", "\\LIEDER\\", "..", ""},
      {"D:", "D:", "", "", ""},
  };
  for (const auto& c : cases) {
    std::string drive = "x", dir = "x", name = "x", ext = "x";
    dos::fnsplit(c.path, drive, dir, name, ext);
    EXPECT_EQ(drive, c.drive) << c.path;
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
  char s[] = "Lied1.LID-\x84";
  EXPECT_STREQ(dos::strlwr(s), "lied1.lid-\x84");
  EXPECT_STREQ(dos::strupr(s), "LIED1.LID-\x84");
  EXPECT_EQ(dos::stricmp("abc.LID", "ABC.lid"), 0);
  EXPECT_LT(dos::stricmp("abc", "abd"), 0);
  EXPECT_GT(dos::stricmp("abcd", "ABC"), 0);
}

// A save ended by a signal (the terminal closed, kill, Ctrl-C) halfway through leaves the
// old file and nothing beside it: the signal handler removes the hidden new file.
TEST(DiskFiles, ASaveEndedByASignalLeavesNoHiddenFile) {
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    TempDrives drives;
    drives.write_text("x.lid", "alt");
    const auto save_then_signal = [&] {
      platform::add_last_moment_hook(dos::disk::remove_pending_replacements);
      platform::terminal_signals_install(-1, "");
      const int h = dos::create_replacement("C:\\x.lid");
      if (h < 0 || dos::write(h, "neu", 3) != 3 || drives.list().size() != 2) _exit(2);
      raise(sig);
      _exit(0);
    };
    EXPECT_EXIT(save_then_signal(), ::testing::KilledBySignal(sig), "") << strsignal(sig);
    EXPECT_EQ(drives.list(), std::vector<std::string>{"x.lid"}) << strsignal(sig);
    EXPECT_EQ(drives.read_file("x.lid"), (std::vector<uint8_t>{'a', 'l', 't'}));
  }
}

// What a save killed outright (SIGKILL, a power cut) left is cleared by the next save into
// that folder once it is a day old: only hidden new files of the editor's own pattern.
TEST(DiskFiles, ASaveClearsTheEditorsOwnStaleHiddenFiles) {
  TempDrives drives;
  const auto age = [&](const std::string& name, int hours) {
    drives.write_text(name, "halb");
    const timeval when[2] = {{time(nullptr) - hours * 3600, 0}, {time(nullptr) - hours * 3600, 0}};
    ASSERT_EQ(utimes(drives.host(name).c_str(), when), 0);
  };
  age(".alt.lid.Ab12Yz", 25);  // the editor's, a day old: removed
  age(".ALT.LID.q9W8e7", 48);  // of a file in upper case: removed
  age(".neu.lid.Qw34Er", 23);  // not a day old: another save may still be writing it
  age(".alt.wav.Ab12Yz", 48);  // another program's
  age("alt.lid.Ab12Yz", 48);   // not hidden
  age(".alt.lid.Ab12Y", 48);   // not the pattern
  const int h = dos::create_replacement("C:\\x.lid");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos::close(h), 0);
  EXPECT_EQ(drives.list(),
            (std::vector<std::string>{".alt.lid.Ab12Y", ".alt.wav.Ab12Yz", ".neu.lid.Qw34Er",
                                      "alt.lid.Ab12Yz", "x.lid"}));
}

// Write protection is the absence of every write bit, not of the owner's alone: a file or
// directory that its group or the others may write is no read-only entry, even for root.
TEST(DiskSearch, ReadOnlyMeansNoWriteBitForAnyone) {
  const struct {
    mode_t mode;
    bool read_only;
  } cases[] = {{0444, true},  {0555, true},  {0464, false}, {0446, false},
               {0575, false}, {0644, false}, {0000, true}};
  for (const auto& c : cases) {
    TempDrives drives;
    drives.write_text("f.lid", "1");
    drives.make_dir("D");
    drives.set_mode("f.lid", c.mode);
    drives.set_mode("D", c.mode | 0111);
    dos::ffblk blk;
    ASSERT_EQ(dos::findfirst("C:\\F.LID", &blk, dos::FA_ARCH), 0);
    EXPECT_EQ((blk.ff_attrib & dos::FA_RDONLY) != 0, c.read_only) << std::oct << c.mode;
    ASSERT_EQ(dos::findfirst("C:\\D", &blk, dos::FA_DIREC), 0);
    EXPECT_EQ((blk.ff_attrib & dos::FA_RDONLY) != 0, c.read_only)
        << "directory " << std::oct << (c.mode | 0111);
    drives.set_mode("D", 0755);
  }
}
