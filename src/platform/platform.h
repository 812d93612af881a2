// The installed set of platform services: production (terminal, real clock, sound) or
// tests (no terminal, virtual clock, scripted keys, recording speaker).
#pragma once
#include "platform/clock/clock.h"
#include "platform/console/display.h"
#include "platform/console/screen.h"
#include "platform/keyboard/keyboard.h"
#include "platform/sound/speaker.h"

namespace platform {

struct Services {
  Screen screen;
  Clock* clock = nullptr;
  Keyboard* keyboard = nullptr;
  Speaker* speaker = nullptr;
  Display* display = nullptr;  // none in tests
};

Services& sys();

// Installs a set of services for its lifetime and puts the previous set back after it.
class Installation {
 public:
  Installation(Clock& clock, Keyboard& keyboard, Speaker& speaker, Display* display = nullptr);
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

 private:
  Services saved_;
};

}  // namespace platform
