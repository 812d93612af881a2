// The gong's wire format: the store block, the comparison of an answer with it, and which
// answers the melody store can take over.
#include <gtest/gtest.h>

#include <vector>

#include "gong/gong_block.h"
#include "model/store.h"
#include "support/melody.h"
#include "support/test_platform.h"

using namespace gong;
using namespace model;
using testing_support::store_melody;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes block(int size) {
  Buffer txdat{};
  store_block(txdat);
  return Bytes(txdat.begin(), txdat.begin() + size);
}

// rxdat as the receive pass leaves it after store and check: AA 55 03, then the answer.
Buffer received(const Bytes& answer) {
  Buffer rxdat{};
  rxdat[0] = 0xAA, rxdat[1] = 0x55, rxdat[2] = 0x03;
  std::copy(answer.begin(), answer.end(), rxdat.begin() + 3);
  return rxdat;
}

}  // namespace

// After the header come tempo 16 (0x10), note 19 (0x13) and length 5. The end marker is 0xFF in
// both no and la of the slot after the last line; masking lengths with 0x1F sends its second byte
// as 0x1F.
TEST(GongBlock, StoreBlockCarriesTempoLinesAndTheEndMarkerKeptInTheStore) {
  testing_support::TestPlatform p;
  store_melody({{19, 5}}, 16);
  EXPECT_EQ(block(8), (Bytes{0xAA, 0x55, 0x03, 0x10, 0x13, 0x05, 0xFF, 0x1F}));
  EXPECT_EQ(no[1], 0xFF);
  EXPECT_EQ(la[1], 0xFF);

  // Lengths go out masked; a note 0xFF inside the melody ends the block early.
  store_melody({{0, 0x29}, {36, 0}, {0xFF, 3}, {7, 7}}, 50);
  // 0x29 masked with 0x1F is 9. The 0xFF stands in a note's place, so it acts as the end marker,
  // and its length 3 becomes the byte after it.
  EXPECT_EQ(block(10), (Bytes{0xAA, 0x55, 0x03, 50, 0, 9, 36, 0, 0xFF, 3}));
}

TEST(GongBlock, LongestMelodyGives456Bytes) {
  testing_support::TestPlatform p;
  std::vector<std::pair<int, int>> lines;
  for (int i = 0; i < 225; ++i) lines.push_back({i % 37, i % 10});
  store_melody(lines, 1);
  Buffer txdat{};
  store_block(txdat);
  // Three header bytes, the tempo and 225 lines of two bytes fill indices 0 to 453.
  EXPECT_EQ(txdat[454], 0xFF);
  EXPECT_EQ(txdat[455], 0x1F);
  for (int i = 4; i < 454; ++i) EXPECT_NE(txdat[i], 0xFF) << i;
}

TEST(GongBlock, ReadRequestIsAlwaysTheSame) {
  testing_support::TestPlatform p;
  // Tempo 0xC1 differs from the request's 0xC0 to show that the request does not take it from the
  // store.
  store_melody({{1, 1}, {2, 2}}, 0xC1);
  Buffer txdat{};
  read_request(txdat);
  EXPECT_EQ(Bytes(txdat.begin(), txdat.begin() + 4), (Bytes{0xAA, 0x55, 0x03, 0xC0}));
}

// Bytes are compared unmasked: 0x25 would mask to length 5, yet it counts as a difference,
// although answer_usable and take_over accept high bits on a length.
TEST(GongBlock, ComparisonRunsFromTheTempoThroughTheByteAfterTheEndMarker) {
  testing_support::TestPlatform p;
  store_melody({{19, 5}, {0, 9}}, 16);
  Buffer txdat{};
  store_block(txdat);
  const struct {
    const char* what;
    Bytes answer;
    bool equal;
  } cases[] = {
      {"the same", {0x10, 0x13, 0x05, 0x00, 0x09, 0xFF, 0x1F}, true},
      {"bytes after the end do not count", {0x10, 0x13, 0x05, 0x00, 0x09, 0xFF, 0x1F, 0x44}, true},
      {"one line less", {0x10, 0x13, 0x05, 0xFF, 0x1F}, false},
      {"one line more", {0x10, 0x13, 0x05, 0x00, 0x09, 0x01, 0x01, 0xFF, 0x1F}, false},
      {"another tempo", {0x11, 0x13, 0x05, 0x00, 0x09, 0xFF, 0x1F}, false},
      {"changed byte after FF", {0x10, 0x13, 0x05, 0x00, 0x09, 0xFF, 0x00}, false},
      {"high bits on a length", {0x10, 0x13, 0x25, 0x00, 0x09, 0xFF, 0x1F}, false},
  };
  for (const auto& f : cases)
    EXPECT_EQ(matches_block(received(f.answer), txdat), f.equal) << f.what;
}

// 0xFF ends an answer only in a note's place, so one on a length does not count. Lengths are
// masked before the limit of 9 applies: 0x29 gives 9 and passes, 0x2A gives 10 and fails.
TEST(GongBlock, OnlyAnswersTheStoreCanHoldAreUsable) {
  auto lines = [](int count) {
    // The braces make one byte of value 16, the tempo, not sixteen bytes.
    Bytes a{16};
    for (int i = 0; i < count; ++i) a.insert(a.end(), {19, 5});
    a.insert(a.end(), {0xFF, 0x1F});
    return a;
  };
  const struct {
    const char* what;
    Bytes answer;
    bool good;
  } cases[] = {
      {"one line", {0x20, 0x01, 0x09, 0xFF, 0x00}, true},
      {"length with high bits", {0x20, 0x01, 0x29, 0xFF, 0x00}, true},
      {"fastest tempo", {0x01, 0x24, 0x00, 0xFF, 0xFF}, true},
      {"slowest tempo", {0x32, 0x24, 0x00, 0xFF, 0xFF}, true},
      {"tempo 0", {0x00, 0x24, 0x00, 0xFF, 0xFF}, false},
      {"tempo 51", {0x33, 0x24, 0x00, 0xFF, 0xFF}, false},
      {"tempo of the read request", {0xC0, 0x24, 0x00, 0xFF, 0xFF}, false},
      {"254 lines fill the store", lines(254), true},
      {"255 lines do not fit", lines(255), false},
      {"no line", {0x20, 0xFF, 0x1F}, false},
      {"0xFF as tempo", {0xFF, 0x13}, false},
      {"first 0xFF on a length", {0x20, 0x13, 0xFF, 0x1F}, false},
      {"note 37", {0x20, 0x25, 0x05, 0xFF, 0x1F}, false},
      {"length 10 after masking", {0x20, 0x13, 0x2A, 0xFF, 0x1F}, false},
      {"never ended", Bytes(547, 0x01), false},
      {"ends inside a line", {0x20, 0x13}, false},
      {"empty", {}, false},
  };
  // The bare answer goes in here, without the three header bytes that received puts in front for
  // matches_block.
  for (const auto& f : cases) EXPECT_EQ(answer_usable(f.answer), f.good) << f.what;
}

TEST(GongBlock, TakeOverReplacesTempoLinesAndCurrentLine) {
  testing_support::TestPlatform p;
  store_melody({{19, 5}, {20, 5}, {21, 5}}, 16);
  z = 1;
  // Tempo 0x20 is 32, and two lines before the marker give zmax 1. The marker lands in slot 2,
  // where the old third line was.
  take_over(Bytes{0x20, 0x01, 0x29, 0x00, 0x03, 0xFF, 0x00});
  EXPECT_EQ(r_ges, 32);
  EXPECT_EQ(zmax, 1);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(no[0], 1);
  EXPECT_EQ(la[0], 9);
  EXPECT_EQ(no[1], 0);
  EXPECT_EQ(la[1], 3);
  EXPECT_EQ(no[2], 0xFF);  // the end slot keeps the marker and the masked byte after it
  EXPECT_EQ(la[2], 0x00);
}
