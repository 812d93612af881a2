// A real serial device through termios: the divisor gives the rate (115200 / divisor),
// line control the format, modem control sets RTS and DTR (TIOCMSET), modem status comes
// from TIOCMGET, line status from the receive queue, the output queue (TIOCOUTQ) and
// transmitter-empty (TIOCSERGETLSR where the driver has it; otherwise the transmitter
// counts as empty one character time after the output queue has emptied). No kernel
// flow control: the handshake is the program's. A device without modem lines (a
// pseudo-terminal) works for data, with CTS taken as on. A device that fails is
// reported through fault() and reads as a missing UART; it is opened anew at the start
// of the next set-up.
#pragma once
#include <deque>
#include <string>

#include "platform/clock/clock.h"
#include "platform/serial/serial_line.h"

namespace platform::serial {

class TermiosLine final : public SerialLine {
 public:
  TermiosLine(std::string path, Clock& clock);
  // Takes over a descriptor that is already open (a pty master, say); closes it at the end.
  TermiosLine(int fd, std::string name, Clock& clock);
  ~TermiosLine() override;
  TermiosLine(const TermiosLine&) = delete;
  TermiosLine& operator=(const TermiosLine&) = delete;

  void restart() override;
  void set_line(uint16_t divisor, uint8_t format) override;
  void set_modem_control(uint8_t mcr) override;
  uint8_t modem_lines() override;
  bool rx_ready() override;
  uint8_t rx_take() override;
  bool tx_holding_empty() override;
  bool tx_empty() override;
  void tx_put(uint8_t byte) override;
  WaitHint wait_hint() override;
  const char* fault() const override { return fault_.empty() ? nullptr : fault_.c_str(); }

  bool has_modem_lines() const { return modem_lines_; }
  unsigned baud() const { return baud_; }
  int fd() const { return fd_; }

 private:
  void open_device();
  void fail(int err);
  int output_queue();
  bool cts_on();

  std::string path_;
  Clock& clock_;
  int fd_ = -1;
  std::string fault_;
  bool modem_lines_ = true;
  bool driver_lsr_ = true;  // TIOCSERGETLSR works
  unsigned baud_ = 0;
  int64_t char_us_ = 0;
  uint8_t mcr_ = 0;
  std::deque<uint8_t> received_;
  bool sending_ = false;         // a byte was written and may still be on its way
  int64_t queue_empty_us_ = -1;  // when the output queue was first seen empty after it
};

// A new pseudo-terminal pair, for a program that plays the far end of a line (the
// emulated gong): returns the master's descriptor (raw, non-blocking; hand it to a
// TermiosLine) and sets slave_path for the other program; -1 when there is none.
int open_pty_master(std::string& slave_path);

// The standard rate nearest to kUartClockBaud / divisor.
unsigned standard_baud(uint16_t divisor);

}  // namespace platform::serial
