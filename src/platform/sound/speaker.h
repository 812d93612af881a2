// The PC speaker as the program uses it: a tone at a whole number of Hz, and silence.
#pragma once
#include <memory>
#include <string>

namespace platform {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Both are stamped with the clock's logical time by the backend that needs it.
  virtual void tone(unsigned hz) = 0;
  virtual void silence() = 0;
  // Ends the output (the backends' destructors call it). The ways out that skip the
  // destructors, signals above all, are covered by each backend's last-moment hook.
  virtual void finish() {}
};

class SilentSpeaker final : public Speaker {
 public:
  void tone(unsigned) override {}
  void silence() override {}
};

}  // namespace platform
