/*
 * Moves time by hand: a wait picks the earliest future event or its deadline, and advance_to then
 * walks there, bringing all sources up to each event time on the way.
 */
#include "platform/clock/virtual_clock.h"

#include <algorithm>

namespace platform {

int VirtualClock::add_source(Source s) {
  sources_.emplace_back(next_id_, std::move(s));
  return next_id_++;
}

void VirtualClock::remove_source(int id) {
  std::erase_if(sources_, [id](const auto& p) { return p.first == id; });
}

void VirtualClock::advance_to(int64_t t_us) {
  // Step through the events on the way, so that sources see each other's events in order.
  while (true) {
    int64_t next = kForever;
    for (auto& [id, s] : sources_) next = std::min(next, s.next_event_us());
    // An event not later than now ends the walk; otherwise a source that keeps reporting it would
    // loop for ever.
    if (next > t_us || next <= now_us_) break;
    now_us_ = next;
    for (auto& [id, s] : sources_) s.advance_to(now_us_);
  }
  if (t_us > now_us_) now_us_ = t_us;
  // Sources also see the target time when no event falls on it.
  for (auto& [id, s] : sources_) s.advance_to(now_us_);
}

void VirtualClock::wait(int64_t deadline_us, std::span<pollfd> /*fds*/) {
  int64_t next = deadline_us;
  for (auto& [id, s] : sources_) {
    const int64_t e = s.next_event_us();
    if (e > now_us_) next = std::min(next, e);
  }
  if (next == kForever) throw NothingScheduled{};
  advance_to(next);
}

}  // namespace platform
