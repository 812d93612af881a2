// The idle wait of a program that drives a UART through the port bus and watches the
// keyboard beside it.
#pragma once
#include <cstdint>

#include "platform/serial/port_bus.h"

namespace platform::serial {

// Shows the screen, then waits until what `what` waits for may have happened at the
// device answering at port (as its wait_hint says: a descriptor, a deadline) or a key
// may be waiting. A port that nothing answers has no events: only a key ends the wait.
void wait_for_port(uint16_t port, Await what);

}  // namespace platform::serial
