#pragma once
#include "platform/console/screen.h"

namespace platform {

// Shows the cell screen somewhere (a terminal). Called only when the program is about to
// wait, so that a command's many writes reach the terminal as one update.
class Display {
 public:
  virtual ~Display() = default;
  virtual void present(const Screen& screen) = 0;
  // While false, the screen cannot be shown (a terminal smaller than 80x25): the program
  // holds back key input until it can.
  virtual bool usable() const { return true; }
  // A descriptor that becomes readable when the display needs attention (a resize).
  virtual int wake_fd() const { return -1; }
};

}  // namespace platform
