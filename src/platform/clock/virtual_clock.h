#pragma once
#include <functional>
#include <vector>

#include "platform/clock/clock.h"

namespace platform {

// Virtual time for tests and measurements: delays advance it exactly, waits jump to the
// next event that a source has scheduled. Nothing ever sleeps.
class VirtualClock final : public Clock {
 public:
  int64_t now_us() override { return now_us_; }
  int64_t logical_now_us() override { return now_us_; }
  int64_t delay_deadline_us(unsigned ms) override {
    return now_us_ + static_cast<int64_t>(ms) * 1000;
  }
  void sleep_until(int64_t deadline_us, std::span<pollfd>) override { advance_to(deadline_us); }
  void wait(int64_t deadline_us, std::span<pollfd> fds) override;

  // A source of events (scripted keys, the simulated serial line) tells when its next
  // event happens, and is stepped whenever time moves.
  struct Source {
    std::function<int64_t()> next_event_us;   // kForever when none is scheduled
    std::function<void(int64_t)> advance_to;  // bring the source up to this time
  };
  int add_source(Source s);
  void remove_source(int id);
  void advance_to(int64_t t_us);

 private:
  int64_t now_us_ = 0;
  std::vector<std::pair<int, Source>> sources_;
  int next_id_ = 1;
};

// Thrown by a wait that would last for ever: nothing is scheduled and no deadline.
struct NothingScheduled {};

}  // namespace platform
