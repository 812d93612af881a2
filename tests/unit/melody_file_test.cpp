// The melody file: the layout byte for byte, the round trip, and the files the reader
// refuses without touching the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/melody_file.h"
#include "model/store.h"
#include "platform/disk/disk.h"
#include "support/temp_drives.h"
#include "support/test_platform.h"

using namespace testing_support;
using namespace model;
using Bytes = std::vector<uint8_t>;

namespace {

// Needs at least one note, and a length for each note, because zmax is the number of notes minus
// 1. Entries behind the new last line keep their old values, which some tests use.
void set_melody(int current, int tempo, const Bytes& notes, const Bytes& lengths) {
  z = static_cast<int16_t>(current);
  zmax = static_cast<int16_t>(notes.size() - 1);
  r_ges = static_cast<int16_t>(tempo);
  for (size_t i = 0; i < notes.size(); ++i) {
    no[i] = notes[i];
    la[i] = lengths[i];
  }
}

// Saves the store as C:\<name> through the disk layer; the bytes that arrived.
Bytes save(TempDrives& drives, const char* name) {
  const std::string path = std::string("C:\\") + name;
  const int h = dos::create_rw(path.c_str());
  EXPECT_GE(h, 0);
  EXPECT_TRUE(files::melody_write(h));
  // The file is closed before it is read back, so the comparison sees what a finished save leaves
  // on the drive.
  EXPECT_EQ(dos::close(h), 0);
  return drives.read_file(name);
}

// A melody file image of `lines` lines with every field given.
Bytes image(int16_t current, int16_t last, int16_t tempo, int lines, uint8_t note = 1,
            uint8_t length = 5) {
  // The number of lines is independent of `last`, so header and body can be made to contradict
  // each other: last = -1 with no lines gives a bare 6-byte header.
  Bytes b;
  // Low byte first; a negative value keeps its 16-bit pattern, so -1 becomes FF FF.
  for (int16_t v : {current, last, tempo}) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  b.insert(b.end(), static_cast<size_t>(lines), note);
  b.insert(b.end(), static_cast<size_t>(lines), length);
  return b;
}

}  // namespace

TEST(MelodyFile, WritesTheTwoExampleFilesByteForByte) {
  TestPlatform p;
  TempDrives drives;
  melody_reset();
  // The reset melody is a single line: z 0, zmax 0, tempo 16 (10 hex), note 19 (13 hex) and length
  // 5.
  EXPECT_EQ(save(drives, "eins.lid"), (Bytes{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x13, 0x05}));
  set_melody(1, 12, {13, 15, 0}, {5, 5, 3});
  EXPECT_EQ(save(drives, "drei.lid"),
            (Bytes{0x01, 0x00, 0x02, 0x00, 0x0C, 0x00, 0x0D, 0x0F, 0x00, 0x05, 0x05, 0x03}));
  // The image in memory equals the written file, which lets the tests below use melody_image() to
  // compare the store with a file.
  EXPECT_EQ(files::melody_image(), drives.read_file("drei.lid"));
}

TEST(MelodyFile, LoadGivesBackWhatWasSavedUpToTheLongestMelody) {
  TestPlatform p;
  TempDrives drives;
  Bytes notes, lengths;
  // The remainders run through every valid note, 0 to 36, and every valid length, 0 to 9. The file
  // then takes 6 + 225 + 225 = 456 bytes.
  for (int i = 0; i < 225; ++i) {
    notes.push_back(static_cast<uint8_t>(i % 37));
    lengths.push_back(static_cast<uint8_t>(i % 10));
  }
  set_melody(224, 50, notes, lengths);  // cursor on the last line
  EXPECT_EQ(save(drives, "lang.lid").size(), 456u);

  set_melody(0, 16, {19}, {5});
  // The file was saved as lang.lid; the upper-case path must find it too.
  ASSERT_EQ(files::melody_load("C:\\LANG.LID"), files::LoadResult::ok);
  EXPECT_EQ(z, 224);
  EXPECT_EQ(zmax, 224);
  EXPECT_EQ(r_ges, 50);
  EXPECT_EQ(Bytes(no.begin(), no.begin() + 225), notes);
  EXPECT_EQ(Bytes(la.begin(), la.begin() + 225), lengths);
}

TEST(MelodyFile, ReaderTakesEveryValueTheStoreCanHold) {
  // These values sit on the limits, and the refusal test below goes one step past most of them:
  // last index 253, tempo 1 and 50, note 36, length 9.
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"254 lines", image(253, 253, 16, 254)},
      {"fastest tempo", image(0, 0, 1, 1)},
      {"slowest tempo", image(0, 0, 50, 1)},
      {"highest note and length", image(0, 0, 16, 1, 36, 9)},
      {"pause, dotted whole", image(0, 0, 16, 1, 0, 0)},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    TempDrives drives;
    drives.write_file("gut.lid", c.file);
    EXPECT_EQ(files::melody_load("C:\\gut.lid"), files::LoadResult::ok) << c.what;
    // Rebuilding the image from the store must give the file again, which checks header, notes and
    // lengths in one comparison.
    EXPECT_EQ(files::melody_image(), c.file) << c.what;
  }
}

TEST(MelodyFile, RefusedFilesLeaveTheStoreAsItWas) {
  // With three lines the notes are bytes 6 to 8 and the lengths bytes 9 to 11. Index 7 is thus the
  // second note and index 11 the last length, each set one above its limit.
  Bytes wrong_note = image(0, 2, 16, 3);
  wrong_note[7] = 37;
  Bytes wrong_length = image(0, 2, 16, 3);
  wrong_length[11] = 10;
  // Two lines need exactly 10 bytes, and this file has 9. The next one has 9 where 8 are right:
  // the size must match exactly in both directions.
  Bytes shorter = image(0, 1, 16, 2);
  shorter.pop_back();
  Bytes longer = image(0, 0, 16, 1);
  longer.push_back(0);
  // "zmax 254" comes with 255 lines, so its size fits and the line limit alone must refuse it.
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"header only", image(0, 0, 16, 0)},
      {"one byte short", shorter},
      {"one byte behind the lengths", longer},
      {"zmax -1", image(0, -1, 16, 0)},
      {"zmax 254", image(0, 254, 16, 255)},
      {"z -1", image(-1, 0, 16, 1)},
      {"z behind zmax", image(3, 2, 16, 3)},
      {"note 37", wrong_note},
      {"length 10", wrong_length},
      // Only the tempo the editor keeps: 0 would be silent, 0xC0 reads as the gong's
      // read request in the next store block.
      {"tempo -1", image(0, 0, -1, 1)},
      {"tempo 0", image(0, 0, 0, 1)},
      {"tempo 51", image(0, 0, 51, 1)},
      {"tempo 0xC0", image(0, 0, 0xC0, 1)},
      {"tempo 256", image(0, 0, 256, 1)},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    TempDrives drives;
    set_melody(1, 12, {13, 15, 0}, {5, 5, 3});
    // melody_image() ends at the last line, so this entry needs its own check after the load.
    no[3] = 7;  // an entry behind the last line
    const Bytes before = files::melody_image();
    drives.write_file("kaputt.lid", c.file);
    EXPECT_EQ(files::melody_load("C:\\kaputt.lid"), files::LoadResult::invalid) << c.what;
    EXPECT_EQ(files::melody_image(), before) << c.what;
    EXPECT_EQ(no[3], 7) << c.what;
  }
}

TEST(MelodyFile, AMissingFileIsAnOpenFailure) {
  TestPlatform p;
  TempDrives drives;
  melody_reset();
  EXPECT_EQ(files::melody_load("C:\\fehlt.lid"), files::LoadResult::open_failed);
  // A drive that is not installed gives the same result as a missing file on an existing drive.
  EXPECT_EQ(files::melody_load("Q:\\fehlt.lid"), files::LoadResult::open_failed);
  // Still the values of melody_reset(): a failed open leaves the store alone.
  EXPECT_EQ(zmax, 0);
  EXPECT_EQ(r_ges, 16);
}

TEST(MelodyFile, ShorterMelodyLeavesTheEntriesBehindItsLastLine) {
  TestPlatform p;
  TempDrives drives;
  set_melody(1, 12, {13, 15, 0}, {5, 5, 3});
  drives.write_file("kurz.lid", image(0, 0, 16, 1, 19, 5));
  ASSERT_EQ(files::melody_load("C:\\kurz.lid"), files::LoadResult::ok);
  EXPECT_EQ(zmax, 0);
  // Only index 0 was loaded. The old second note and third length are still there, now behind
  // zmax.
  EXPECT_EQ(no[1], 15);
  EXPECT_EQ(la[2], 3);
}
