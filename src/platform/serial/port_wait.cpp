/*
 * Turns the wait hint of the device at a port into one wait: on the deadline alone, or on its
 * descriptor as well when it has one.
 */
#include "platform/serial/port_wait.h"

#include <poll.h>

#include "platform/dos.h"

namespace platform::serial {

void wait_for_port(uint16_t port, Await what) {
  PortDevice* device = device_at(port);
  if (!device) {
    dos::wait_for_event(kForever);
    return;
  }
  const WaitHint hint = device->wait_hint(what);
  if (hint.fd < 0) {
    dos::wait_for_event(hint.deadline_us);
    return;
  }
  const pollfd fds[] = {{hint.fd, hint.events, 0}};
  dos::wait_for_event(hint.deadline_us, fds);
}

}  // namespace platform::serial
