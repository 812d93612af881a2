#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/clock/real_clock.h"

namespace {
// The program busy for ms milliseconds without asking the clock for a wait or a delay:
// until the clock itself shows that much time gone.
void stall_ms(platform::RealClock& clock, int ms) {
  const int64_t until = clock.now_us() + int64_t{ms} * 1000;
  while (clock.now_us() < until) std::this_thread::sleep_for(std::chrono::microseconds(200));
}
}  // namespace

TEST(RealClock, DelaysChainFromTheDeadlineWhileTheProgramGoesStraightOn) {
  platform::RealClock clock;
  clock.delay_ms(5);
  const int64_t deadline = clock.logical_now_us();
  stall_ms(clock, 60);  // a slow write between two tones: later than 20 ms, but no wait
  EXPECT_EQ(clock.logical_now_us(), deadline);
  clock.delay_ms(100);  // so it ends 100 ms after the previous deadline, not after the stall
  EXPECT_EQ(clock.logical_now_us(), deadline + 100'000);
  EXPECT_LT(clock.now_us(), deadline + 100'000 + 30'000);
}

TEST(RealClock, AWaitOrALongStallStartsANewChain) {
  platform::RealClock clock;
  clock.delay_ms(5);
  int64_t deadline = clock.logical_now_us();
  clock.wait(clock.now_us() + 30'000, {});  // waiting for a key that came after 30 ms
  EXPECT_GE(clock.logical_now_us(), deadline + 30'000);

  clock.delay_ms(5);
  deadline = clock.logical_now_us();
  stall_ms(clock, 10);  // a short moment after a wait-free deadline still belongs to it
  EXPECT_EQ(clock.logical_now_us(), deadline);
  stall_ms(clock, 550);  // but not half a second
  EXPECT_GE(clock.logical_now_us(), deadline + 550'000);
}

// A tone asked for after a wait starts a chain: the delay after it counts from the tone,
// however long the program took in between (writing a sound file's silence, say).
TEST(RealClock, TheDelayAfterAToneCountsFromTheTone) {
  platform::RealClock clock;
  clock.wait(clock.now_us() + 30'000, {});  // a key came
  const int64_t tone = clock.logical_now_us();
  stall_ms(clock, 30);
  EXPECT_EQ(clock.logical_now_us(), tone);
  clock.delay_ms(100);
  EXPECT_EQ(clock.logical_now_us(), tone + 100'000);
  EXPECT_LT(clock.now_us(), tone + 100'000 + 20'000);
}
