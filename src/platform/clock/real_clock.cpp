/*
 * Puts the program to sleep in the kernel until a time on the monotonic clock or until a
 * descriptor is ready. A plain delay sleeps to an absolute time, while ppoll needs the time left.
 */
#include "platform/clock/real_clock.h"

#include <cerrno>
#include <ctime>

namespace platform {
namespace {
timespec to_timespec(int64_t us) {
  return timespec{static_cast<time_t>(us / 1'000'000), static_cast<long>((us % 1'000'000) * 1000)};
}
}  // namespace

void RealClock::sleep_until(int64_t deadline_us, std::span<pollfd> fds) {
  if (fds.empty()) {
    const timespec ts = to_timespec(deadline_us);
    // A signal can end this sleep early; delay_ms checks the clock and sleeps again.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    return;
  }
  const int64_t left = deadline_us - now_us();
  // A passed deadline becomes zero, since ppoll rejects a negative timeout.
  const timespec rel = to_timespec(left > 0 ? left : 0);
  for (auto& p : fds) p.revents = 0;
  ppoll(fds.data(), fds.size(), &rel, nullptr);
}

void RealClock::wait(int64_t deadline_us, std::span<pollfd> fds) {
  mark_waited();
  timespec rel{};
  // A null timeout lets ppoll block without limit.
  timespec* timeout = nullptr;
  if (deadline_us != kForever) {
    const int64_t left = deadline_us - now_us();
    rel = to_timespec(left > 0 ? left : 0);
    timeout = &rel;
  }
  for (auto& p : fds) p.revents = 0;
  ppoll(fds.data(), fds.size(), timeout, nullptr);
}

Clock& host_clock() {
  static RealClock clock;
  return clock;
}

}  // namespace platform
