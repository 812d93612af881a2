#include "platform/clock/monotonic_clock.h"

#include <ctime>

namespace platform {
namespace {
// A delay continues the chain of the one before when the program went straight on from
// its deadline: started within 20 ms of it, or within half a second if the program did
// not wait for anything in between, so that a slow write to the disk or the terminal
// delays the program for a moment but never shifts the rest of a melody. After a wait
// (for a key, say) only the short slack counts: what follows starts a chain of its own.
constexpr int64_t kChainSlackUs = 20'000;
constexpr int64_t kStraightOnSlackUs = 500'000;
}  // namespace

int64_t MonotonicClock::now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// Outside a chain, the moment asked for starts one: a tone asked for now lasts from now,
// and the delay that follows counts from here, however long the program takes between
// the two (writing a sound file's silence, say).
int64_t MonotonicClock::logical_now_us() {
  const int64_t now = now_us();
  const int64_t late = now - last_deadline_us_;
  const int64_t slack = waited_since_deadline_ ? kChainSlackUs : kStraightOnSlackUs;
  if (late >= 0 && late <= slack) return last_deadline_us_;
  last_deadline_us_ = now;
  waited_since_deadline_ = false;
  return now;
}

int64_t MonotonicClock::delay_deadline_us(unsigned ms) {
  const int64_t deadline = logical_now_us() + static_cast<int64_t>(ms) * 1000;
  last_deadline_us_ = deadline;
  waited_since_deadline_ = false;
  return deadline;
}

}  // namespace platform
