// What a UART's registers need from the line behind them: bytes in and out, the
// transmitter's state, and the modem lines. A backend only moves bytes and modem lines;
// the register model (uart_8250) turns this into the 8250's registers.
#pragma once
#include <cstdint>

#include "platform/serial/port_bus.h"

namespace platform::serial {

// Modem status bits (the 8250's upper nibble of +6) and line status error bits (+5).
namespace modem {
inline constexpr uint8_t cts = 0x10, dsr = 0x20, ri = 0x40, dcd = 0x80;
inline constexpr uint8_t dtr_out = 0x01, rts_out = 0x02;  // modem control bits
}  // namespace modem
namespace line_error {
inline constexpr uint8_t overrun = 0x02, parity = 0x04, framing = 0x08, brk = 0x10;
}

inline constexpr uint32_t kUartClockBaud = 115200;  // 1.8432 MHz / 16: baud = this / divisor
inline constexpr uint16_t kDivisor300Baud = 384;
inline constexpr uint8_t kFormat8N1 = 0x03;  // line control: 8 data bits, no parity, 1 stop bit

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // The start of a set-up (the divisor latch is opened): a device that failed before may
  // be opened anew.
  virtual void restart() {}
  // Rate (kUartClockBaud / divisor; 0 counts as 65536) and format (line control bits 0
  // to 6: word length, stop bits, parity, break).
  virtual void set_line(uint16_t divisor, uint8_t format) = 0;
  virtual void set_modem_control(uint8_t mcr) = 0;  // modem::dtr_out, modem::rts_out
  virtual uint8_t modem_lines() = 0;                // modem::cts | dsr | ri | dcd
  virtual bool rx_ready() = 0;
  virtual uint8_t rx_take() = 0;               // only after rx_ready
  virtual uint8_t take_errors() { return 0; }  // line_error bits since the last call
  virtual bool tx_holding_empty() = 0;         // room for the next byte
  virtual bool tx_empty() = 0;                 // the last bit has left
  virtual void tx_put(uint8_t byte) = 0;
  virtual WaitHint wait_hint(Await what) = 0;
  virtual const char* fault() const { return nullptr; }
};

// Time of one character in microseconds (start bit, data, parity, stop bits), rounded up.
int64_t char_time_us(uint16_t divisor, uint8_t format);

}  // namespace platform::serial
