// Time for the program: monotonic microseconds, delays to absolute deadlines, and
// waiting for "something to happen" (a key, a serial event) without spinning.
#pragma once
#include <poll.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <span>

namespace platform {

inline constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t now_us() = 0;
  // The time at which the current chain of delays stands: a tone or silence asked for
  // right after a delay belongs to that delay's deadline, not to the moment the
  // program got round to asking (so redraws between tones do not shift them).
  virtual int64_t logical_now_us() = 0;
  // The deadline of a delay of ms milliseconds, counted from the previous delay's
  // deadline when the program went straight on from it, so that successive delays do not
  // drift. The delay is then slept with sleep_until.
  virtual int64_t delay_deadline_us(unsigned ms) = 0;
  // Sleeps until the deadline or until one of fds is ready, as part of a delay: the
  // delay's chain goes on. With the virtual clock, time moves to the deadline.
  virtual void sleep_until(int64_t deadline_us, std::span<pollfd> fds) = 0;
  // Waits until one of fds is ready, or until the deadline. Returns at once when a
  // descriptor is ready. With the virtual clock, time moves to the next scheduled event.
  // What follows a wait starts a chain of delays of its own.
  virtual void wait(int64_t deadline_us, std::span<pollfd> fds) = 0;

  // A delay that watches nothing.
  void delay_ms(unsigned ms) {
    const int64_t end = delay_deadline_us(ms);
    while (now_us() < end) sleep_until(end, {});
  }

  // A source of events at moments of its own (scripted keys, a simulated line). A clock
  // that models time steps its sources whenever time moves; the real clock has nothing to
  // step (real sources wake the program through the descriptors it waits on), so there
  // adding one does nothing. add_source returns the id for remove_source.
  struct Source {
    std::function<int64_t()> next_event_us;   // kForever when none is scheduled
    std::function<void(int64_t)> advance_to;  // bring the source up to this time
  };
  virtual int add_source(Source) { return 0; }
  virtual void remove_source(int) {}
};

// While one lives the program keeps time with a device (the gong transfer): what the host
// does for it at a wake-up besides its inputs (the page's uploads) waits until the last
// has gone, so that no wait of the exchange is stretched by it.
class TimeCritical {
 public:
  TimeCritical() { ++depth(); }
  ~TimeCritical() { --depth(); }
  TimeCritical(const TimeCritical&) = delete;
  TimeCritical& operator=(const TimeCritical&) = delete;
  static bool active() { return depth() > 0; }

 private:
  static int& depth() {
    static int d = 0;
    return d;
  }
};

}  // namespace platform
