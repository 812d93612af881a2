// The host's monotonic clock and the chain of delays on it, shared by the clocks that
// really wait (RealClock in a terminal, WebClock in a browser tab); each brings its own
// way of sleeping.
#pragma once
#include "platform/clock/clock.h"

namespace platform {

class MonotonicClock : public Clock {
 public:
  int64_t now_us() override;
  int64_t logical_now_us() override;
  int64_t delay_deadline_us(unsigned ms) override;

 protected:
  // A wait for an event ends the chain of delays: what follows starts one of its own.
  void mark_waited() { waited_since_deadline_ = true; }

 private:
  int64_t last_deadline_us_ = 0;
  bool waited_since_deadline_ = true;
};

// The process's own clock, for code that runs without installed services.
Clock& host_clock();

}  // namespace platform
