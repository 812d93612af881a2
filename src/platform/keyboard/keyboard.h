// The keyboard as DOS programs see it: a test whether a key code waits, and a read of
// exactly one key code (an extended key gives 0, then its scan code, as two reads).
#pragma once
#include <cstdint>

namespace platform {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Takes what the terminal has sent so far (the program calls it during every wait).
  virtual void take_input() {}
  virtual bool key_waiting() = 0;
  virtual uint8_t read_key() = 0;  // blocks until a code is there
  // The descriptor to watch for key input while waiting for other events; -1 if none.
  virtual int poll_fd() const { return -1; }
  // When bytes wait for the escape delay to decide what they are, the time by which
  // take_input must be called again; INT64_MAX otherwise.
  virtual int64_t wake_deadline_us() const { return INT64_MAX; }
  // Whether the screen can be seen from now on. Keys typed while it cannot are dropped,
  // except ESC, which asks to leave the program.
  virtual void screen_shown(bool) {}
  virtual bool leave_requested() const { return false; }
};

// Codes of the plain keys the program acts on (one code each).
namespace key {
inline constexpr uint8_t Backspace = 8, Enter = 13, Esc = 27, Space = 32;
}

// Scan codes of the extended keys (second code after 0).
namespace scan {
inline constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66,
                         F9 = 67, F10 = 68, F11 = 133, F12 = 134, Home = 71, Up = 72, PgUp = 73,
                         Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83;
}

// ESC typed while the screen could not be shown: the program ends at once.
struct LeaveRequested {};

}  // namespace platform
