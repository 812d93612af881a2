// The clock of the browser tab: the monotonic clock, but every sleep and wait hands
// control back to the browser (the program is suspended there, Asyncify) until the deadline
// or until the page has something for it (a key, a serial event). The browser draws, takes
// input and runs timers only while the program is suspended, so each wait yields at least
// once, even when its deadline has already passed: a loop that polls would freeze the tab.
#pragma once
#include <functional>

#include "platform/clock/monotonic_clock.h"

namespace platform {

class WebClock final : public MonotonicClock {
 public:
  // Called after every wake-up, before the program looks at its inputs.
  void on_wake(std::function<void()> hook) { on_wake_ = std::move(hook); }
  void sleep_until(int64_t deadline_us, std::span<pollfd> fds) override;
  void wait(int64_t deadline_us, std::span<pollfd> fds) override;

 private:
  void suspend(int64_t deadline_us);
  std::function<void()> on_wake_;
};

}  // namespace platform
