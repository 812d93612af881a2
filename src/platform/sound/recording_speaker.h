#pragma once
#include <cstdint>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/sound/speaker.h"

namespace platform {

// Records every change of the speaker with the clock's time: (time, Hz), 0 Hz = silence.
class RecordingSpeaker final : public Speaker {
 public:
  struct Event {
    int64_t t_us;
    unsigned hz;
    bool operator==(const Event&) const = default;
  };
  explicit RecordingSpeaker(Clock& clock) : clock_(clock) {}
  void tone(unsigned hz) override { events.push_back({clock_.logical_now_us(), hz}); }
  void silence() override { events.push_back({clock_.logical_now_us(), 0}); }
  void expect(int64_t at_us, unsigned hz) override { announced.push_back({at_us, hz}); }
  void drop_expected() override { drops.push_back(clock_.logical_now_us()); }
  std::vector<Event> events;
  std::vector<Event> announced;  // as told, repeats included
  std::vector<int64_t> drops;

 private:
  Clock& clock_;
};

}  // namespace platform
