// Serves the door-gong engine on a serial line from the gong's end of the cable, for a
// program that plays the gong on a real or pseudo terminal: the line's RTS output is the
// gong's grant to the PC (the PC's CTS), its CTS input is the PC's RTS, and DTR stays on
// (the gong is powered). The line runs at the gong's 300 baud 8N1.
#pragma once
#include <functional>

#include "emulator/door_gong.h"
#include "platform/clock/clock.h"
#include "platform/serial/serial_line.h"

namespace gong_emu {

using platform::Clock;
using platform::serial::SerialLine;
using platform::serial::WaitHint;

class GongHost {
 public:
  GongHost(SerialLine& line, DoorGong& gong, Clock& clock);

  // Does what is due now: takes the bytes that arrived, shows the gong's grant, starts the
  // gong's next byte when its transmitter is free. True when anything happened.
  bool step();
  // What to wait for before the next step: the line's descriptor, and the earlier of the
  // line's and the gong's next moments.
  WaitHint wait_hint();
  // Steps and waits until stop() says so (asked after every wake-up) or the line fails.
  void serve(const std::function<bool()>& stop);

 private:
  SerialLine& line_;
  DoorGong& gong_;
  Clock& clock_;
  bool grant_shown_ = false;
  bool first_ = true;
};

}  // namespace gong_emu
