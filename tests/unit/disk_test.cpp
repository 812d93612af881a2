// The DOS drives over temporary host directories: drives and current directories,
// case-blind paths, short names and aliases, directory search, files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "temp_drives.h"

using namespace testing_support;

namespace {

// Every name a search delivers, in order.
std::vector<std::string> search(const char* pattern, int attrib) {
  std::vector<std::string> names;
  dos::ffblk blk;
  for (int r = dos::findfirst(pattern, &blk, attrib); r == 0; r = dos::findnext(&blk)) names.push_back(blk.ff_name);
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
  EXPECT_EQ(curdir(), "Lieder\\Alt");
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
  EXPECT_EQ(curdir(), "work");
  EXPECT_EQ(curdir(3), "LIEDER");
  EXPECT_EQ(dos::_chdrive(5), -1);  // E: is no drive
  EXPECT_EQ(dos::_chdrive(0), -1);
  EXPECT_EQ(dos::_chdrive(27), -1);
  EXPECT_EQ(dos::getdisk(), 3);
  std::string unused;
  EXPECT_EQ(dos::getcurdir(5, unused), -1);
}

TEST(DiskPaths, ChdirFollowsDotsBackslashesAndCaseOfTheHost) {
  TempDrives drives;
  drives.make_dir("Lieder/Alt");
  const struct {
    const char* path;
    int result;
    const char* after;
  } steps[] = {
      {"LIEDER", 0, "Lieder"},      {"alt", 0, "Lieder\\Alt"},    {"..", 0, "Lieder"},
      {".", 0, "Lieder"},           {"\\", 0, ""},                {"C:\\LIEDER\\ALT\\", 0, "Lieder\\Alt"},
      {"..\\..", 0, ""},            {"..", -1, ""},               {"C:/lieder/./alt/../Alt", 0, "Lieder\\Alt"},
      {"\\NICHTDA", -1, "Lieder\\Alt"}, {"Z:\\", -1, "Lieder\\Alt"},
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
  EXPECT_EQ(search("C:\\LIEDER\\*.*", dos::FA_DIREC), (std::vector<std::string>{".", "..", "a.txt", "ALT", "b.lid"}));
  EXPECT_EQ(search("*.LID", dos::FA_ARCH), (std::vector<std::string>{"b.lid"}));
  EXPECT_EQ(search("C:\\*.*", dos::FA_DIREC), (std::vector<std::string>{"LIEDER"}));
}
