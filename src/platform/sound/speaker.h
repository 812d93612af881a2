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
  // A change the program will ask for at the logical time at_us unless it stops first (a
  // melody is known ahead): an output that writes ahead writes it then, instead of taking
  // back what it wrote when the change comes. drop_expected(): the program stopped, none
  // of what it announced is to sound. The others ignore both.
  virtual void expect(int64_t /*at_us*/, unsigned /*hz*/) {}
  virtual void drop_expected() {}
  // True where the change announced for at_us stands and sounds as announced without
  // being asked for at its moment (the output has it written ahead): a program that goes
  // on as it announced may then sleep through that moment. Asking for it does no harm.
  virtual bool plays_as_announced(int64_t /*at_us*/, unsigned /*hz*/) { return false; }
  // Ends the output (the backends' destructors call it). The ways out that skip the
  // destructors, signals above all, are covered by each backend's last-moment hook.
  virtual void finish() {}
  // While the program sleeps, a backend may need a moment of attention: a sound file kept
  // up to date during a delay, an idle sound device closed while the program waits for a
  // key. The time by which it wants tend() called, INT64_MAX for never.
  virtual int64_t tend_due_us(bool /*waiting_for_key*/) const { return INT64_MAX; }
  virtual void tend(int64_t /*now_us*/, bool /*waiting_for_key*/) {}
  // One line for stderr after the program ended (no sound found, say), or empty.
  virtual std::string end_note() { return {}; }
  // False while the output is still being looked for: what is asked for meanwhile is
  // dropped, as the program never waits for the sound system.
  virtual bool ready() const { return true; }
};

class SilentSpeaker final : public Speaker {
 public:
  void tone(unsigned) override {}
  void silence() override {}
};

}  // namespace platform
