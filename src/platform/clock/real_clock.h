#pragma once
#include "platform/clock/clock.h"

namespace platform {

// The host's monotonic clock: clock_nanosleep to absolute deadlines, ppoll for waits.
class RealClock final : public Clock {
 public:
  int64_t now_us() override;
  int64_t logical_now_us() override;
  int64_t delay_deadline_us(unsigned ms) override;
  void sleep_until(int64_t deadline_us, std::span<pollfd> fds) override;
  void wait(int64_t deadline_us, std::span<pollfd> fds) override;

 private:
  int64_t last_deadline_us_ = 0;
  bool waited_since_deadline_ = true;
};

}  // namespace platform
