/*
 * Puts an emulated gong behind UART registers on the port bus and finds it again by base address.
 */
#include "platform/serial/sim_port.h"

#include "platform/platform.h"

namespace platform::serial {

SimPort::SimPort(uint16_t base, gong_emu::Config config, Clock* clock) : base_(base) {
  auto line = std::make_unique<SimLine>(clock ? *clock : *sys().clock, std::move(config));
  // Taken before the UART becomes the line's owner below.
  line_ = line.get();
  uart_ = std::make_unique<Uart8250>(std::move(line));
  attach(base_, *uart_);
}

// Naming its own UART leaves another device at this base attached.
SimPort::~SimPort() { detach(base_, uart_.get()); }

gong_emu::DoorGong* sim_gong_at(uint16_t base) {
  auto* uart = dynamic_cast<Uart8250*>(device_at(base));
  if (!uart) return nullptr;
  auto* line = dynamic_cast<SimLine*>(&uart->line());
  return line ? &line->gong() : nullptr;
}

}  // namespace platform::serial
