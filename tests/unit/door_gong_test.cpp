#include "emulator/door_gong.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "emulator/gong_options.h"

using gong_emu::Config;
using gong_emu::DoorGong;
using gong_emu::Melody;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr int64_t kByteUs = 33'334;

// Feeds bytes to the gong one character time apart, starting at t_us; returns the time
// after the last one.
int64_t feed(DoorGong& g, const Bytes& bytes, int64_t t_us = 0) {
  for (uint8_t b : bytes) {
    t_us += kByteUs;
    g.on_byte(b, t_us);
  }
  return t_us;
}

// Everything the gong sends from t_us on with the PC's RTS held on.
Bytes drain(DoorGong& g, int64_t t_us) {
  Bytes out;
  for (int guard = 0; guard < 2000; ++guard) {
    if (auto b = g.next_byte(t_us, true)) {
      out.push_back(*b);
      t_us += kByteUs;
      continue;
    }
    const int64_t next = g.next_event_us(t_us);
    if (next == gong_emu::kNever) break;
    t_us = next;
  }
  return out;
}

const Bytes kStoreOneLine{0xAA, 0x55, 0x03, 0x10, 0x13, 0x05, 0xFF, 0x1F};
const Bytes kReadRequest{0xAA, 0x55, 0x03, 0xC0};

}  // namespace

TEST(DoorGong, KeepsAStoreBlockInTheSlotOfItsSwitchesAndAnswersWithIt) {
  Config c;
  c.switches = 5;
  DoorGong g(c);
  const int64_t t = feed(g, {0xAA, 0x55, 0x03, 0x20, 0x01, 0x09, 0x24, 0x00, 0xFF, 0x1F});
  EXPECT_EQ(g.slot(5), (Melody{0x20, {{1, 9}, {36, 0}}}));
  EXPECT_EQ(g.slot(4), gong_emu::factory_melody());
  EXPECT_EQ(g.blocks_stored(), 1);
  EXPECT_EQ(drain(g, t), (Bytes{0x20, 0x01, 0x09, 0x24, 0x00, 0xFF, 0x1F}));
}

// A flood of bytes (1 MB of junk) is kept only in its latest part, with the count of what
// was dropped; the block that follows is stored as ever.
TEST(DoorGong, KeepsOnlyTheLatestBytesOfAFloodAndCountsTheRest) {
  DoorGong g;
  const size_t flood = 1 << 20;
  Bytes junk(flood);
  for (size_t i = 0; i < flood; ++i) junk[i] = static_cast<uint8_t>(i % 7);  // never 0xAA
  int64_t t = feed(g, junk);
  const gong_emu::ByteLog& log = g.received_log();
  EXPECT_EQ(log.total(), flood);
  EXPECT_GE(log.bytes().size(), gong_emu::ByteLog::kKeep);
  EXPECT_LE(log.bytes().size(), 2 * gong_emu::ByteLog::kKeep);
  EXPECT_EQ(log.dropped() + log.bytes().size(), flood);
  EXPECT_TRUE(std::equal(log.bytes().begin(), log.bytes().end(),
                         junk.end() - static_cast<long>(log.bytes().size())));
  t = feed(g, kStoreOneLine, t + 2'000'000);
  EXPECT_EQ(g.blocks_stored(), 1);
  EXPECT_EQ(drain(g, t), (Bytes{0x10, 0x13, 0x05, 0xFF, 0x1F}));
  EXPECT_EQ(log.total(), flood + kStoreOneLine.size());
}

TEST(DoorGong, AnswersTheReadRequestWithTheSlotTheSwitchesChoose) {
  DoorGong g;
  int64_t t = feed(g, kStoreOneLine);
  drain(g, t);
  g.set_switches(1);
  t = feed(g, kReadRequest, t + 1'000'000);
  EXPECT_EQ(drain(g, t), (Bytes{16, 29, 5, 25, 3, 0xFF, 0x1F}));  // the factory chime
  g.set_switches(0);
  t = feed(g, kReadRequest, t + 1'000'000);
  EXPECT_EQ(drain(g, t), (Bytes{0x10, 0x13, 0x05, 0xFF, 0x1F}));
  EXPECT_EQ(g.blocks_stored(), 1);
}

TEST(DoorGong, FindsTheHeaderAfterStrayBytesAndDropsBlocksWithTooManyLines) {
  DoorGong g;
  int64_t t = feed(g, {0x00, 0xAA, 0xAA, 0x55, 0x55, 0xAA, 0x55, 0x03, 0xC0});
  EXPECT_EQ(drain(g, t), (Bytes{16, 29, 5, 25, 3, 0xFF, 0x1F}));

  Bytes overlong{0xAA, 0x55, 0x03, 0x10};
  for (size_t i = 0; i <= gong_emu::kMaxLines; ++i) overlong.insert(overlong.end(), {0x13, 0x05});
  overlong.insert(overlong.end(), {0xFF, 0x1F});
  t = feed(g, overlong, t + 1'000'000);
  EXPECT_EQ(g.blocks_stored(), 0);
  EXPECT_TRUE(drain(g, t).empty());
  EXPECT_EQ(g.slot(0), gong_emu::factory_melody());
}

TEST(DoorGong, ABlockBrokenOffByAPauseIsDroppedAndTheNextHeaderCounts) {
  // The PC stops in the middle of a block (ESC) and starts again after a pause: the
  // next block or request is taken as such, not as more lines of the broken one.
  const Bytes broken{0xAA, 0x55, 0x03, 0x10, 0x13, 0x05, 0x14};
  const struct {
    const char* name;
    Bytes next;
    Bytes answer;
  } cases[] = {
      {"read request", kReadRequest, {16, 29, 5, 25, 3, 0xFF, 0x1F}},
      {"store block", kStoreOneLine, {0x10, 0x13, 0x05, 0xFF, 0x1F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorGong g;
    int64_t t = feed(g, broken);
    t = feed(g, c.next, t + g.config().block_gap_us + 1);
    EXPECT_EQ(drain(g, t), c.answer);
  }
  DoorGong g;  // within a block the PC's own pace never counts as a pause
  feed(g, {0xAA, 0x55, 0x03, 0x10, 0x13});
  g.on_byte(0x05, 5 * kByteUs + g.config().block_gap_us);
  feed(g, {0xFF, 0x1F}, 5 * kByteUs + g.config().block_gap_us);
  EXPECT_EQ(g.slot(0), (Melody{0x10, {{0x13, 0x05}}}));
}

TEST(DoorGong, SendsOnlyWhileThePcsRtsIsOnAndHoldsCtsOffWhileTakingAByte) {
  Config c;
  c.byte_busy_us = 2'000;
  c.answer_delay_us = 20'000;
  DoorGong g(c);
  EXPECT_TRUE(g.cts_for_pc(0));
  g.on_byte(0xAA, 100'000);
  EXPECT_FALSE(g.cts_for_pc(101'999));
  EXPECT_TRUE(g.cts_for_pc(102'000));
  const int64_t t = feed(g, {0x55, 0x03, 0xC0}, 100'000);
  EXPECT_EQ(g.next_event_us(t), t + 2'000);  // CTS comes back first, then the answer
  EXPECT_FALSE(g.next_byte(t + 19'999, true));
  EXPECT_FALSE(g.next_byte(t + 20'000, false));
  EXPECT_EQ(g.next_byte(t + 20'000, true), 16);
  EXPECT_EQ(g.sent(), Bytes{16});

  Config withhold;
  withhold.misbehave.withhold_cts = true;
  DoorGong stubborn(withhold);
  EXPECT_FALSE(stubborn.cts_for_pc(0));
  EXPECT_EQ(stubborn.next_event_us(0), gong_emu::kNever);
}

TEST(DoorGong, AnswersOneRequestAtATime) {
  Config c;
  c.misbehave.overlong_bytes = gong_emu::kMaxOverlong;
  DoorGong busy(c);
  Bytes requests;
  for (int i = 0; i < 100; ++i)
    requests.insert(requests.end(), kReadRequest.begin(), kReadRequest.end());
  feed(busy, requests);
  EXPECT_EQ(busy.answer_bytes_pending(), gong_emu::kMaxOverlong);
  EXPECT_EQ(busy.requests_answered(), 1);

  DoorGong g;  // a store block that arrives while the gong answers is kept, not answered
  int64_t t = feed(g, kReadRequest);
  t = feed(g, kStoreOneLine, t);
  EXPECT_EQ(g.slot(0), (Melody{0x10, {{0x13, 0x05}}}));
  EXPECT_EQ(drain(g, t), (Bytes{16, 29, 5, 25, 3, 0xFF, 0x1F}));  // the factory melody
  t = feed(g, kReadRequest, t + 10 * kByteUs);  // answered once the gong is free again
  EXPECT_EQ(drain(g, t), (Bytes{0x10, 0x13, 0x05, 0xFF, 0x1F}));
}

TEST(DoorGong, MisbehavesOnRequest) {
  const Melody stored{16, {{19, 5}, {20, 3}}};
  const struct {
    const char* options;
    Bytes answer;
  } cases[] = {
      {"", {16, 19, 5, 20, 3, 0xFF, 0x1F}},
      {"never-answer", {}},
      {"set=3:0x14", {16, 19, 5, 0x14, 3, 0xFF, 0x1F}},
      {"drop-line", {16, 19, 5, 0xFF, 0x1F}},
      {"add-line", {16, 19, 5, 20, 3, 20, 3, 0xFF, 0x1F}},
      {"tempo=17", {17, 19, 5, 20, 3, 0xFF, 0x1F}},
      {"overlong=9", {16, 19, 5, 20, 3, 19, 5, 20, 3}},
      {"ff-tempo", {0xFF, 19, 5, 20, 3, 0xFF, 0x1F}},
      {"ff-length", {16, 19, 0xFF, 20, 3, 0xFF, 0x1F}},
      {"no-line", {16, 0xFF, 0x1F}},
      {"out-of-range", {16, 56, 15, 57, 13, 0xFF, 0x1F}},
      {"set=2:0x29,set=99:1", {16, 19, 0x29, 20, 3, 0xFF, 0x1F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    Config config;
    ASSERT_TRUE(gong_emu::apply_options(c.options, config).empty());
    DoorGong g(config);
    g.set_slot(0, stored);
    const int64_t t = feed(g, kReadRequest);
    EXPECT_EQ(drain(g, t), c.answer);
    EXPECT_EQ(g.slot(0), stored);  // misbehaviour is on the wire only
  }
}

TEST(DoorGongOptions, ReadsSettingsAndReportsWhatItDoesNotKnow) {
  Config c;
  const auto unknown = gong_emu::apply_options(
      "switches=31, busy-us=0x10,delay-us=7 bogus tempo=300 switches=32", c);
  EXPECT_EQ(unknown, (std::vector<std::string>{"bogus", "tempo=300: außerhalb von 0 bis 255",
                                               "switches=32: außerhalb von 0 bis 31"}));
  EXPECT_EQ(c.switches, 31);
  EXPECT_EQ(c.byte_busy_us, 16);
  EXPECT_EQ(c.answer_delay_us, 7);
  EXPECT_FALSE(c.misbehave.tempo.has_value());
}

// Every number has its range: beyond it (up to the largest the 64 bits hold, and past
// them) the item is refused with the range and the setting keeps its default, so that
// the engine's arithmetic on times never overflows.
TEST(DoorGongOptions, EveryNumberIsBoundedAndARefusalNamesTheRange) {
  const struct {
    const char* item;
    const char* why;  // nullptr: taken
  } cases[] = {
      {"busy-us=10000000", nullptr},
      {"busy-us=10000001", "außerhalb von 0 bis 10000000"},
      {"busy-us=9223372036854775807", "außerhalb von 0 bis 10000000"},
      {"busy-us=99999999999999999999999", "außerhalb von 0 bis 10000000"},
      {"busy-us=0xFFFFFFFFFFFFFFFF", "außerhalb von 0 bis 10000000"},
      {"busy-us=-1", "außerhalb von 0 bis 10000000"},
      {"delay-us=60000000", nullptr},
      {"delay-us=9223372036854775807", "außerhalb von 0 bis 60000000"},
      {"overlong=4097", "außerhalb von 0 bis 4096"},
      {"switches=-0", nullptr},
      {"switches=x", "keine Zahl"},
      {"tempo=256", "außerhalb von 0 bis 255"},
      {"set=4096:1", "außerhalb von 0 bis 4095"},
      {"set=1:256", "außerhalb von 0 bis 255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    Config config;
    const auto refused = gong_emu::apply_options(c.item, config);
    if (!c.why) {
      EXPECT_TRUE(refused.empty());
      continue;
    }
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0], std::string(c.item) + ": " + c.why);
    EXPECT_EQ(config.byte_busy_us, Config{}.byte_busy_us);
    EXPECT_EQ(config.answer_delay_us, Config{}.answer_delay_us);
  }
}
