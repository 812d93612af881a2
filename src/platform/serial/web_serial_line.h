// COM1 in a browser tab: the serial adapter the user picked for the page (Web Serial,
// the "Gong verbinden" button), driven byte by byte as the UART model needs. The page's
// side (page.js) holds the port; each call here asks it, and what takes the browser time
// (opening the port, the modem lines) suspends the program until it is done.
//
// Web Serial tells when a write has been handed to the adapter, not when the byte has
// left it: the transmitter counts as empty one character time after the write resolved.
// The modem lines are read only when the UART model asks for them, which it does only
// while an exchange runs, so the page at rest costs nothing for them, and then only once
// the transmitter is free: a byte costs one look.
#pragma once
#include <string>

#include "platform/clock/clock.h"
#include "platform/serial/serial_line.h"

namespace platform::serial {

class WebSerialLine final : public SerialLine {
 public:
  explicit WebSerialLine(Clock& clock) : clock_(clock) {}
  ~WebSerialLine() override;
  void restart() override;
  void set_line(uint16_t divisor, uint8_t format) override;
  void set_modem_control(uint8_t mcr) override;
  uint8_t modem_lines() override;
  bool rx_ready() override;
  uint8_t rx_take() override;
  uint8_t take_errors() override;
  bool tx_holding_empty() override;
  bool tx_empty() override;
  void tx_put(uint8_t byte) override;
  WaitHint wait_hint(Await what) override;
  const char* fault() const override { return fault_.empty() ? nullptr : fault_.c_str(); }

 private:
  void take_fault();        // the page's description of what went wrong, if anything did
  bool transmitter_idle();  // no write in flight, and the last byte has left by the clock

  Clock& clock_;
  std::string fault_;
  int64_t char_us_ = 33'334;  // 300 baud 8N1 until the line is set
  uint8_t lines_ = 0;         // the modem lines at the last look
  bool held_busy_ = false;    // the modem lines were answered while the transmitter was busy
};

// Whether the browser has Web Serial at all (otherwise COM1 is not there).
bool web_serial_available();

// Tells the page which port the transfer screen shows (0: none, it has closed) and its
// kind (a PortKind), so that the page can name what is behind it and, for an adapter not
// yet chosen, open the browser's chooser on F1 or F2.
void web_port_shown(int n, int kind);

}  // namespace platform::serial
