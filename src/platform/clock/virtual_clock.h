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

  int add_source(Source s) override;
  void remove_source(int id) override;
  void advance_to(int64_t t_us);

 private:
  int64_t now_us_ = 0;
  std::vector<std::pair<int, Source>> sources_;
  int next_id_ = 1;
};

// Thrown by a wait that would last for ever: nothing is scheduled and no deadline.
struct NothingScheduled {};

}  // namespace platform
