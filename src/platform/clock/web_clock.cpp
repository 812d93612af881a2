#include "platform/clock/web_clock.h"

#include <emscripten.h>

namespace platform {
namespace {
// Resolves after ms milliseconds (never when ms is negative), or as soon as the page wakes
// the program; always after one turn of the browser's event loop at least. A critical wait
// (the program keeps time with a device) ends at its deadline to the fraction of a
// millisecond, and uploads waiting in the page do not end it; any other wait rounds up to
// whole milliseconds and ends at once for waiting uploads, which the program then takes.
// clang-format off
EM_ASYNC_JS(void, web_suspend, (double ms, int critical), {
  await Module.tuergongSuspend(ms, critical !== 0);
});
// clang-format on
}  // namespace

// The descriptors are not watched: in the browser every source of events (keys, the
// serial port) wakes the program through the page, and the caller looks at them anyway.
void WebClock::suspend(int64_t deadline_us) {
  double ms = -1;
  if (deadline_us != kForever) {
    const int64_t left = deadline_us - now_us();
    ms = left > 0 ? static_cast<double>(left) / 1000.0 : 0.0;
  }
  web_suspend(ms, TimeCritical::active() ? 1 : 0);
  if (on_wake_) on_wake_();
}

void WebClock::sleep_until(int64_t deadline_us, std::span<pollfd> fds) {
  for (auto& p : fds) p.revents = 0;
  suspend(deadline_us);
}

void WebClock::wait(int64_t deadline_us, std::span<pollfd> fds) {
  mark_waited();
  for (auto& p : fds) p.revents = 0;
  suspend(deadline_us);
}

Clock& host_clock() {
  static WebClock clock;
  return clock;
}

}  // namespace platform
