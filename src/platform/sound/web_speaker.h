// The speaker of the browser tab: each change of tone is handed to the page stamped with
// the clock's logical time, and the page places it on its Web Audio clock (a square wave
// from an oscillator), so every tone and gap keeps its length however late the browser
// runs the program's timers.
#pragma once
#include "platform/clock/clock.h"
#include "platform/sound/speaker.h"

namespace platform {

class WebSpeaker final : public Speaker {
 public:
  explicit WebSpeaker(Clock& clock) : clock_(clock) {}
  ~WebSpeaker() override { finish(); }
  void tone(unsigned hz) override;
  void silence() override;
  void finish() override;

 private:
  Clock& clock_;
};

}  // namespace platform
