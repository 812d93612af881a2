#include "platform/serial/termios_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform::serial {
namespace {
// How often a state that no descriptor announces (CTS, transmitter empty) is looked at.
constexpr int64_t kModemPollUs = 5'000;
constexpr size_t kReadChunk = 256;

struct Rate {
  unsigned baud;
  speed_t code;
};
constexpr std::array<Rate, 10> kRates{{{300, B300},
                                       {600, B600},
                                       {1200, B1200},
                                       {2400, B2400},
                                       {4800, B4800},
                                       {9600, B9600},
                                       {19200, B19200},
                                       {38400, B38400},
                                       {57600, B57600},
                                       {115200, B115200}}};

speed_t speed_code(unsigned baud) {
  for (const Rate& r : kRates)
    if (r.baud == baud) return r.code;
  return B300;
}

const char* german_reason(int err) {
  switch (err) {
    case ENOENT:
      return "nicht vorhanden";
    case EACCES:
    case EPERM:
      return "kein Zugriff";
    case EBUSY:
      return "belegt";
    case ENXIO:
    case ENODEV:
      return "nicht angeschlossen";
    case EIO:
      return "Ein-/Ausgabefehler";
    default:
      return "Fehler";
  }
}
}  // namespace

int open_pty_master(std::string& slave_path) {
  const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (grantpt(fd) != 0 || unlockpt(fd) != 0) {
    close(fd);
    return -1;
  }
  slave_path = ptsname(fd);
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

unsigned standard_baud(uint16_t divisor) {
  const double want = static_cast<double>(kUartClockBaud) / (divisor == 0 ? 65536 : divisor);
  unsigned best = kRates.front().baud;
  for (const Rate& r : kRates)
    if (std::abs(r.baud - want) < std::abs(best - want)) best = r.baud;
  return best;
}

TermiosLine::TermiosLine(std::string path, Clock& clock) : path_(std::move(path)), clock_(clock) {
  open_device();
}

TermiosLine::TermiosLine(int fd, std::string name, Clock& clock)
    : path_(std::move(name)), clock_(clock), fd_(fd) {
  if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

TermiosLine::~TermiosLine() {
  if (fd_ >= 0) close(fd_);
}

void TermiosLine::open_device() {
  if (fd_ >= 0) close(fd_);
  fault_.clear();
  received_.clear();
  sending_ = false;
  fd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) fail(errno);
}

void TermiosLine::fail(int err) {
  char text[200];
  std::snprintf(text, sizeof text, "Das Gerät %s meldet: %s (Fehler %d)", path_.c_str(),
                german_reason(err), err);
  fault_ = text;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void TermiosLine::restart() {
  if (fd_ < 0) open_device();
}

void TermiosLine::set_line(uint16_t divisor, uint8_t format) {
  if (fd_ < 0) return;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return fail(errno);
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS | HUPCL);
  t.c_cflag |= CLOCAL | CREAD;
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[format & 0x03];
  if (format & 0x04) t.c_cflag |= CSTOPB;
  if (format & 0x08) t.c_cflag |= PARENB;
  if ((format & 0x08) && !(format & 0x10)) t.c_cflag |= PARODD;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  baud_ = standard_baud(divisor);
  cfsetispeed(&t, speed_code(baud_));
  cfsetospeed(&t, speed_code(baud_));
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return fail(errno);
  char_us_ = char_time_us(static_cast<uint16_t>(kUartClockBaud / baud_), format);
}

void TermiosLine::set_modem_control(uint8_t mcr) {
  mcr_ = mcr;
  if (fd_ < 0 || !modem_lines_) return;
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) != 0) {
    if (errno == EIO || errno == ENXIO || errno == ENODEV) return fail(errno);
    modem_lines_ = false;  // a pseudo-terminal has none
    return;
  }
  bits &= ~(TIOCM_RTS | TIOCM_DTR);
  if (mcr & modem::rts_out) bits |= TIOCM_RTS;
  if (mcr & modem::dtr_out) bits |= TIOCM_DTR;
  if (ioctl(fd_, TIOCMSET, &bits) != 0) {
    if (errno == EIO || errno == ENXIO || errno == ENODEV) return fail(errno);
    modem_lines_ = false;
  }
}

uint8_t TermiosLine::modem_lines() {
  if (fd_ < 0) return 0;
  if (!modem_lines_) return modem::cts | modem::dsr | modem::dcd;
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) != 0) {
    if (errno == EIO || errno == ENXIO || errno == ENODEV) {
      fail(errno);
      return 0;
    }
    modem_lines_ = false;
    return modem::cts | modem::dsr | modem::dcd;
  }
  uint8_t v = 0;
  if (bits & TIOCM_CTS) v |= modem::cts;
  if (bits & TIOCM_DSR) v |= modem::dsr;
  if (bits & TIOCM_RI) v |= modem::ri;
  if (bits & TIOCM_CD) v |= modem::dcd;
  return v;
}

bool TermiosLine::cts_on() { return modem_lines() & modem::cts; }

bool TermiosLine::rx_ready() {
  if (!received_.empty()) return true;
  if (fd_ < 0) return false;
  int waiting = 0;
  if (ioctl(fd_, FIONREAD, &waiting) != 0) {
    fail(errno);  // an unplugged adapter, or the far end of a pty gone
    return false;
  }
  return waiting > 0;
}

uint8_t TermiosLine::rx_take() {
  if (received_.empty() && fd_ >= 0) {
    uint8_t buf[kReadChunk];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0) received_.insert(received_.end(), buf, buf + n);
    if (n < 0 && errno != EAGAIN && errno != EINTR) fail(errno);
  }
  if (received_.empty()) return 0;
  const uint8_t b = received_.front();
  received_.pop_front();
  return b;
}

int TermiosLine::output_queue() {
  if (fd_ < 0) return 0;
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) != 0) {
    if (errno == EIO || errno == ENXIO || errno == ENODEV) fail(errno);
    queued = 0;
  }
  return queued;
}

bool TermiosLine::tx_holding_empty() { return output_queue() == 0; }

bool TermiosLine::tx_empty() {
  if (fd_ < 0 || !sending_) return true;
  const int64_t now = clock_.now_us();
  if (output_queue() > 0) {
    queue_empty_us_ = -1;
    return false;
  }
  if (driver_lsr_) {
    unsigned lsr = 0;
    if (ioctl(fd_, TIOCSERGETLSR, &lsr) == 0) {
      if (lsr & TIOCSER_TEMT) sending_ = false;
      return !sending_;
    }
    driver_lsr_ = false;  // the driver has no such report: count one character time
  }
  if (queue_empty_us_ < 0) queue_empty_us_ = now;
  if (now - queue_empty_us_ >= char_us_) sending_ = false;
  return !sending_;
}

void TermiosLine::tx_put(uint8_t byte) {
  if (fd_ < 0) return;
  const ssize_t n = write(fd_, &byte, 1);
  if (n < 0 && errno != EAGAIN && errno != EINTR) return fail(errno);
  sending_ = true;
  queue_empty_us_ = -1;
}

WaitHint TermiosLine::wait_hint() {
  if (fd_ < 0) return {};
  WaitHint h{fd_, POLLIN, kForever};
  const int64_t now = clock_.now_us();
  if (!received_.empty())
    h.deadline_us = now;
  else if (sending_ || (modem_lines_ && !cts_on()))
    h.deadline_us = now + kModemPollUs;
  return h;
}

}  // namespace platform::serial
