// A simulated COM port: an 8250 on the simulated null-modem line to a door-gong
// emulator, attached to the bus at a base address for as long as the object lives.
// The COM port table makes a simulated line for every port set to `sim` once
// use_simulated_ports() has been called (reach its gong through sim_gong_at); tests may
// attach their own SimPort at any base. com_adr still reports what the
// table says, so a test of the transfer screen sets TUERGONG_COMn=sim for its port
// (tests/support/serial_support.h: ComSettings) and attaches its SimPort there.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "emulator/door_gong.h"
#include "platform/clock/clock.h"
#include "platform/serial/uart_8250.h"
#include "sim/sim_line.h"

namespace sim {

using platform::serial::Uart8250;

class SimPort {
 public:
  // Runs on the given clock (the installed one when nullptr).
  explicit SimPort(uint16_t base, gong_emu::Config config = {}, Clock* clock = nullptr);
  ~SimPort();
  SimPort(const SimPort&) = delete;
  SimPort& operator=(const SimPort&) = delete;

  gong_emu::DoorGong& gong() { return line_->gong(); }
  SimLine& line() { return *line_; }
  Uart8250& uart() { return *uart_; }
  uint16_t base() const { return base_; }

 private:
  uint16_t base_;
  SimLine* line_ = nullptr;  // owned by uart_
  std::unique_ptr<Uart8250> uart_;
};

// The emulated gong behind a simulated port at this base (from the table or a test), or
// nullptr when the port there is not simulated.
gong_emu::DoorGong* sim_gong_at(uint16_t base);

// Lets the COM port table serve ports set to `sim` with a simulated line to an emulated
// gong whose settings come from TUERGONG_GONG (items it does not take are left out).
void use_simulated_ports();

// Lines for stderr at the end of the run, one for each item of TUERGONG_GONG that the
// emulated gong does not take (with the reason), or empty.
std::string gong_settings_note();

}  // namespace sim
