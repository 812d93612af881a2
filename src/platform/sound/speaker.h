// The PC speaker as the program uses it: a tone at a whole number of Hz, and silence.
#pragma once
#include <cstdint>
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
  // A backend that writes what sounds into a file keeps the file up to date while the
  // program sleeps in a delay: the time by which it wants keep_up, INT64_MAX for never.
  virtual int64_t keep_up_due_us() const { return INT64_MAX; }
  virtual void keep_up(int64_t /*now_us*/) {}
};

class SilentSpeaker final : public Speaker {
 public:
  void tone(unsigned) override {}
  void silence() override {}
};

}  // namespace platform
