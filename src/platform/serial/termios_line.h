// A real serial device through termios: the divisor gives the rate (115200 / divisor),
// line control the format, modem control sets RTS and DTR (TIOCMSET), modem status comes
// from TIOCMGET, line status from the receive queue and the transmitter's state. No
// kernel flow control: the handshake is the program's. A device without modem lines (a
// pseudo-terminal) works for data, with CTS taken as on.
//
// The transmitter counts as empty only when all of these hold: one character time has
// passed since the byte was written (no driver can have sent it sooner), the driver's
// output queue is empty (TIOCOUTQ), and the driver's own report (TIOCSERGETLSR) says so
// where it has one; some drivers answer that from a copy of the chip's status that is
// older than the last write.
//
// The port is taken exclusively while it is open: an advisory lock (flock, as serial
// terminal programs take it) and TIOCEXCL, so a second program gets "in use" instead of a
// mixed exchange. DTR and RTS, which the kernel raises on open, are cleared at once.
// A device that fails (or has hung up: an adapter pulled out) is reported through
// fault() and reads as a missing UART; it is opened anew at the start of the next set-up.
#pragma once
#include <deque>
#include <string>

#include "platform/clock/clock.h"
#include "platform/serial/serial_line.h"

namespace platform::serial {

class TermiosLine final : public SerialLine {
 public:
  TermiosLine(std::string path, Clock& clock);
  // Takes over a descriptor that is already open (a pty master, say); closes it at the end
  // and never opens anything anew.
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
  WaitHint wait_hint(Await what) override;
  // One German line: what is wrong with the device and what the user can do about it.
  const char* fault() const override { return fault_.empty() ? nullptr : fault_.c_str(); }

  bool has_modem_lines() const { return modem_lines_; }
  unsigned baud() const { return baud_; }
  int fd() const { return fd_; }

 private:
  void open_device();
  void close_device();
  void fail(int err);
  bool io_failed(int err);  // a fault that means the device is gone: fail and say so
  int output_queue();
  int64_t send_deadline_us(int64_t now);

  std::string path_;
  Clock& clock_;
  bool reopenable_ = true;
  int fd_ = -1;
  std::string fault_;
  bool modem_lines_ = true;
  bool exclusive_ = false;  // TIOCEXCL set by this line
  bool driver_lsr_ = true;  // TIOCSERGETLSR works
  unsigned baud_ = 0;
  int64_t char_us_ = 0;
  std::deque<uint8_t> received_;
  bool sending_ = false;  // a byte was written and has not been seen to leave
  int64_t put_us_ = 0;    // when it was written
  bool cts_off_ = false;  // at the last look
  int64_t cts_recheck_us_ = 0;
};

// A new pseudo-terminal pair, for a program that plays the far end of a line (the
// emulated gong): returns the master's descriptor (raw, non-blocking; hand it to a
// TermiosLine) and sets slave_path for the other program; -1 when there is none.
int open_pty_master(std::string& slave_path);

// The standard rate nearest to kUartClockBaud / divisor.
unsigned standard_baud(uint16_t divisor);

}  // namespace platform::serial
