/*
 * Keeps one process-wide set of services; each installation copies it, swaps in its own with a
 * fresh screen and later restores it, so lifetimes must nest.
 */
#include "platform/platform.h"

namespace platform {

Services& sys() {
  static Services services;
  return services;
}

Installation::Installation(Clock& clock, Keyboard& keyboard, Speaker& speaker, Display* display)
    : saved_(sys()) {
  Services& s = sys();
  s.screen = Screen{};
  s.clock = &clock;
  s.keyboard = &keyboard;
  s.speaker = &speaker;
  s.display = display;
}

Installation::~Installation() { sys() = saved_; }

}  // namespace platform
