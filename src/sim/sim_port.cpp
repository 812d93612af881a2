#include "sim/sim_port.h"

#include <cstdlib>

#include "emulator/gong_options.h"
#include "platform/platform.h"
#include "platform/serial/com_ports.h"

namespace sim {

using platform::sys;
using platform::serial::attach;
using platform::serial::detach;
using platform::serial::device_at;

SimPort::SimPort(uint16_t base, gong_emu::Config config, Clock* clock) : base_(base) {
  auto line = std::make_unique<SimLine>(clock ? *clock : *sys().clock, std::move(config));
  // Taken before the move below, which leaves the unique_ptr empty.
  line_ = line.get();
  uart_ = std::make_unique<Uart8250>(std::move(line));
  attach(base_, *uart_);
}

// Detaches while uart_ still exists, as members are destroyed after this body.
SimPort::~SimPort() { detach(base_, uart_.get()); }

gong_emu::DoorGong* sim_gong_at(uint16_t base) {
  auto* uart = dynamic_cast<Uart8250*>(device_at(base));
  if (!uart) return nullptr;
  auto* line = dynamic_cast<SimLine*>(&uart->line());
  return line ? &line->gong() : nullptr;
}

void use_simulated_ports() {
  platform::serial::set_sim_line_factory([](Clock& clock) -> std::unique_ptr<SerialLine> {
    gong_emu::Config config;
    // Read on each factory call, so every line gets its own Config.
    if (const char* text = std::getenv("TUERGONG_GONG")) gong_emu::apply_options(text, config);
    return std::make_unique<SimLine>(clock, std::move(config));
  });
}

std::string gong_settings_note() {
  const char* text = std::getenv("TUERGONG_GONG");
  if (!text) return {};
  gong_emu::Config config;
  const auto left_out = gong_emu::apply_options(text, config);
  if (left_out.empty()) return {};
  std::string items;
  // One line per item, so that each fits a row of 80 columns.
  for (const std::string& item : left_out) {
    if (!items.empty()) items += '\n';
    items.append("tuergong: TUERGONG_GONG übergeht ").append(item);
  }
  return items;
}

}  // namespace sim
