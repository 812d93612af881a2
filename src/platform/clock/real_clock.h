#pragma once
#include "platform/clock/monotonic_clock.h"

namespace platform {

// The host's monotonic clock: clock_nanosleep to absolute deadlines, ppoll for waits.
class RealClock final : public MonotonicClock {
 public:
  void sleep_until(int64_t deadline_us, std::span<pollfd> fds) override;
  void wait(int64_t deadline_us, std::span<pollfd> fds) override;
};

}  // namespace platform
