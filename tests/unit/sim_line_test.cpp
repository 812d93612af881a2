#include <gtest/gtest.h>

#include "gong/uart.h"
#include "platform/clock/real_clock.h"
#include "platform/serial/port_bus.h"
#include "sim/sim_port.h"
#include "support/serial_support.h"
#include "support/test_platform.h"

using namespace testing_support;
using sim::SimPort;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint16_t kCom1 = 0x3F8;
constexpr int64_t kCharUs = 33'334;

void send(const Bytes& bytes) {
  for (uint8_t b : bytes) {
    while (!gong::tx_ready(kCom1)) gong::tx_wait(kCom1);
    gong::tx_put(kCom1, b);
  }
}

// Receives up to the byte after the first FF, taking bytes that arrive back to back with
// RTS off and raising it only when the receiver is empty.
Bytes receive_answer() {
  Bytes got;
  bool end = false;
  while (true) {
    while (!gong::rx_ready(kCom1)) gong::rx_wait(kCom1);
    gong::rts_off(kCom1);
    do {
      got.push_back(gong::rx_get(kCom1));
      if (end) return got;
      end = got.back() == 0xFF;
    } while (gong::rx_ready(kCom1));
    gong::rts_on(kCom1);
  }
}

}  // namespace

TEST(SimLine, StoreBlockAndAnswerRunAtLineSpeedOnVirtualTime) {
  TestPlatform p;
  SimPort port(kCom1);
  ASSERT_EQ(gong::com_init(kCom1), gong::kInitOk);
  const Bytes block{0xAA, 0x55, 0x03, 0x10, 0x13, 0x05, 0xFF, 0x1F};
  const int64_t t0 = p.clock.now_us();
  send(block);
  EXPECT_EQ(receive_answer(), (Bytes{0x10, 0x13, 0x05, 0xFF, 0x1F}));
  EXPECT_EQ(port.gong().received(), block);
  EXPECT_EQ(port.gong().slot(0), (gong_emu::Melody{0x10, {{0x13, 0x05}}}));
  // 13 characters on the wire, a CTS pause after each of the first seven PC bytes, and
  // the gong's answer delay: no more, so nothing waited longer than it had to.
  const int64_t want = 13 * kCharUs + 7 * gong_emu::Config{}.byte_busy_us + 20'000;
  EXPECT_NEAR(static_cast<double>(p.clock.now_us() - t0), static_cast<double>(want), 10.0);
}

TEST(SimLine, AGongByteArrivesTenBitTimesAfterItStarts) {
  TestPlatform p;
  gong_emu::Config c;
  c.answer_delay_us = 0;
  SimPort port(kCom1, c);
  gong::com_init(kCom1);
  send({0xAA, 0x55, 0x03, 0xC0});
  while (port.gong().sent().empty()) p.clock.advance_to(port.line().next_event_us());
  const int64_t started = p.clock.now_us();
  p.clock.advance_to(started + kCharUs - 1);
  EXPECT_FALSE(gong::rx_ready(kCom1));
  p.clock.advance_to(started + kCharUs);
  EXPECT_TRUE(gong::rx_ready(kCom1));
  EXPECT_EQ(gong::rx_get(kCom1), 16);
}

TEST(SimLine, AByteNotTakenInTimeIsOverwrittenAndReportedAsOverrun) {
  TestPlatform p;
  SimPort port(kCom1);
  gong::com_init(kCom1);
  send({0xAA, 0x55, 0x03, 0xC0});
  p.clock.advance_to(p.clock.now_us() + 20 * kCharUs);  // RTS stays on, nobody reads
  const uint8_t lsr = platform::serial::inportb(kCom1 + 5);
  EXPECT_EQ(lsr & 0x03, 0x03);           // data ready, overrun
  EXPECT_EQ(gong::rx_get(kCom1), 0x1F);  // the last byte of the answer
}

TEST(SimLine, AtAnotherRateTheGongUnderstandsNothing) {
  TestPlatform p;
  SimPort port(kCom1);
  gong::com_init(kCom1);
  platform::serial::outportb(kCom1 + 3, 0x80);
  platform::serial::outport(kCom1, 0x000C);  // 9600 baud
  platform::serial::outportb(kCom1 + 3, 0x03);
  send({0xAA, 0x55, 0x03, 0xC0});
  p.clock.advance_to(p.clock.now_us() + 20 * kCharUs);
  EXPECT_TRUE(port.gong().received().empty());
  EXPECT_FALSE(gong::rx_ready(kCom1));
}

TEST(SimLine, OnTheRealClockAWaitEndsAtTheNextLineEvent) {
  TestPlatform p;
  platform::RealClock real;
  SimPort port(kCom1, {}, &real);
  gong::com_init(kCom1);
  const int64_t before = real.now_us();
  gong::tx_put(kCom1, 0xAA);
  const int64_t after = real.now_us();
  const auto hint = port.uart().wait_hint(platform::serial::Await::send);
  EXPECT_EQ(hint.fd, -1);
  EXPECT_GE(hint.deadline_us, before + kCharUs);
  EXPECT_LE(hint.deadline_us, after + kCharUs);
}

// Items of TUERGONG_GONG that the gong does not take are named in a note for the end of
// the run, so that a mistyped setting is not silently a gong that behaves well.
TEST(SimLine, GongSettingsItDoesNotTakeAreNamedInANote) {
  setenv("TUERGONG_GONG", "switches=4,drop-lines,switches=40", 1);
  const std::string note = sim::gong_settings_note();
  setenv("TUERGONG_GONG", "switches=4,drop-line", 1);
  EXPECT_EQ(sim::gong_settings_note(), "");
  unsetenv("TUERGONG_GONG");
  EXPECT_EQ(sim::gong_settings_note(), "");
  EXPECT_EQ(note,
            "tuergong: TUERGONG_GONG übergeht drop-lines\n"
            "tuergong: TUERGONG_GONG übergeht switches=40: außerhalb von 0 bis 31");
}

TEST(SimLine, APortSetToSimGetsTheGongSettingsOfTheEnvironment) {
  TestPlatform p;
  setenv("TUERGONG_GONG", "switches=4,drop-line,bogus", 1);
  ComSettings com{{"sim", "none", "none", "none"}};
  const uint16_t adr = gong::com_adr('1');
  ASSERT_EQ(adr, kCom1);
  gong_emu::DoorGong* gong = sim::sim_gong_at(adr);
  unsetenv("TUERGONG_GONG");
  ASSERT_NE(gong, nullptr);
  EXPECT_EQ(gong->slot_index(), 4);
  ASSERT_EQ(gong::com_init(adr), gong::kInitOk);
  send({0xAA, 0x55, 0x03, 0x10, 0x13, 0x05, 0x14, 0x03, 0xFF, 0x1F});
  EXPECT_EQ(receive_answer(), (Bytes{0x10, 0x13, 0x05, 0xFF, 0x1F}));
  EXPECT_EQ(gong->slot(4), (gong_emu::Melody{0x10, {{0x13, 0x05}, {0x14, 0x03}}}));
  EXPECT_EQ(sim::sim_gong_at(0x2F8), nullptr);
}

// A program that the machine keeps from running for a while: every look at the clock
// finds it a millisecond later, longer than the gong's CTS pause, so what the UART
// showed has moved on by the time the program decides how long to wait.
namespace {
class LateClock final : public platform::Clock {
 public:
  int64_t now_us() override { return now_ += 1'000; }
  int64_t logical_now_us() override { return now_; }
  int64_t delay_deadline_us(unsigned ms) override { return now_ + int64_t{ms} * 1000; }
  void sleep_until(int64_t deadline_us, std::span<pollfd>) override {
    now_ = std::max(now_, deadline_us);
  }
  void wait(int64_t deadline_us, std::span<pollfd>) override {
    if (deadline_us == platform::kForever) throw platform::NothingScheduled{};
    now_ = std::max(now_, deadline_us);
  }

 private:
  int64_t now_ = 0;
};
}  // namespace

TEST(SimLine, AnExchangeEndsWhenTheProgramLooksLateEveryTime) {
  TestPlatform p;
  LateClock late;
  SimPort port(kCom1, {}, &late);
  ASSERT_EQ(gong::com_init(kCom1), gong::kInitOk);
  Bytes block{0xAA, 0x55, 0x03, 0x10};
  for (int i = 0; i < 20; ++i) block.insert(block.end(), {static_cast<uint8_t>(1 + i), 5});
  block.insert(block.end(), {0xFF, 0x1F});
  try {
    send(block);
    const Bytes answer = receive_answer();
    EXPECT_EQ(answer, Bytes(block.begin() + 3, block.end()));
  } catch (const platform::NothingScheduled&) {
    FAIL() << "a wait would have lasted for ever after " << port.gong().received().size()
           << " bytes sent and " << port.gong().sent().size() << " received";
  }
}
