// The 8250-family UART's registers over a line backend: divisor latch behind DLAB, line
// and modem control, line status composed from the line's receiver and transmitter,
// modem status with its change bits. No interrupts, no FIFO.
#pragma once
#include <memory>

#include "platform/serial/port_bus.h"
#include "platform/serial/serial_line.h"
#include "platform/serial/uart_registers.h"

namespace platform::serial {

class Uart8250 final : public PortDevice {
 public:
  explicit Uart8250(std::unique_ptr<SerialLine> line);
  uint8_t read(int offset) override;
  void write(int offset, uint8_t value) override;
  WaitHint wait_hint(Await what) override { return line_->wait_hint(what); }
  const char* fault() const override { return line_->fault(); }
  SerialLine& line() { return *line_; }

 private:
  void settle();
  void apply_line_settings();
  uint8_t line_status();
  uint8_t modem_status();

  std::unique_ptr<SerialLine> line_;
  uint8_t lcr_ = 0, mcr_ = 0, ier_ = 0, scr_ = 0, dll_ = 0, dlm_ = 0;
  uint8_t rbr_ = 0;       // the last byte received stays readable
  uint8_t msr_seen_ = 0;  // modem lines at the last modem status read
  uint8_t errors_ = 0;    // line errors not yet reported
  bool pending_ = false;  // line control written with the latch closed, not yet applied
  bool applied_ = false;
  uint16_t applied_divisor_ = 0;
  uint8_t applied_format_ = 0;
};

}  // namespace platform::serial
