#include "platform/serial/termios_line.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform::serial {
namespace {
// A transmitter that is not empty when the line's rate says it must be (a driver that
// lags behind, or reports from an old copy of the chip's status) is looked at again this
// soon.
constexpr int64_t kLateRecheckUs = 1'000;
// CTS is announced by no descriptor: while it is off it is looked at again after 1 ms,
// then less and less often up to every 16 ms, so a short hold costs little time and a
// long one little CPU.
constexpr int64_t kCtsRecheckFirstUs = 1'000, kCtsRecheckMaxUs = 16'000;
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

// A read of 0 bytes from a tty: it has hung up (an adapter pulled out).
constexpr int kHangUp = -1;

size_t columns(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The group that may use the device when it is not the user's: the common case of a
// user who is not in the group of the serial ports (dialout).
std::string group_with_access(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || (st.st_mode & 0060) != 0060) return {};
  const group* g = getgrgid(st.st_gid);
  return g ? g->gr_name : std::string{};
}

// What is wrong and what helps, in one line of at most 78 columns: the device's path is
// added when there is room for it.
std::string fault_line(int err, const std::string& path) {
  char text[160];
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      std::snprintf(text, sizeof text, "Gerät fehlt: Adapter anstecken, dann neu versuchen");
      break;
    case EACCES:
    case EPERM:
      if (const std::string g = group_with_access(path); !g.empty())
        std::snprintf(text, sizeof text, "Kein Zugriff: in die Gruppe %s eintragen, neu anmelden",
                      g.c_str());
      else
        std::snprintf(text, sizeof text,
                      "Kein Zugriff: Rechte des Geräts für den Benutzer freigeben");
      break;
    case EBUSY:
      std::snprintf(text, sizeof text, "Belegt: erst das andere Programm am Port schließen");
      break;
    case kHangUp:
      std::snprintf(text, sizeof text, "Verbindung getrennt: Adapter anstecken, neu versuchen");
      break;
    case EIO:
      std::snprintf(text, sizeof text, "Ein-/Ausgabefehler: Adapter neu anstecken, neu versuchen");
      break;
    case ENOTTY:
    case EISDIR:
      std::snprintf(text, sizeof text, "Kein serielles Gerät: den Pfad prüfen");
      break;
    case ELOOP:
    case ENAMETOOLONG:
    case ENOTDIR:
      std::snprintf(text, sizeof text, "Pfad unbrauchbar (%s): den Pfad prüfen",
                    err == ELOOP          ? "Verweise im Kreis"
                    : err == ENAMETOOLONG ? "Name zu lang"
                                          : "kein Ordner");
      break;
    default:
      std::snprintf(text, sizeof text, "Fehler %d: Kabel und Adapter prüfen, neu versuchen", err);
      break;
  }
  std::string line = text;
  const std::string with_path = line + " (" + path + ")";
  return columns(with_path) <= 78 ? with_path : line;
}

bool hung_up(int fd) {
  pollfd p{fd, 0, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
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
    : path_(std::move(name)), clock_(clock), reopenable_(false), fd_(fd) {
  if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

TermiosLine::~TermiosLine() { close_device(); }

void TermiosLine::open_device() {
  close_device();
  fault_.clear();
  received_.clear();
  sending_ = false;
  cts_off_ = false;
  modem_lines_ = true;
  driver_lsr_ = true;
  fd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail(errno);
  // A port that another program holds is left as it is, its lines too.
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno);
  // The kernel raised DTR and RTS on open; the gong must not see them before the set-up.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd_, TIOCMBIC, &lines) != 0) {
    if (io_failed(errno)) return;
    modem_lines_ = false;  // a pseudo-terminal has none
  }
  exclusive_ = ioctl(fd_, TIOCEXCL) == 0;
}

void TermiosLine::close_device() {
  if (fd_ < 0) return;
  // The exclusive mode belongs to the tty, not to this descriptor: it would outlast the
  // close while another process (an emulator on a pty) keeps the device open.
  if (exclusive_) ioctl(fd_, TIOCNXCL);
  exclusive_ = false;
  close(fd_);
  fd_ = -1;
}

void TermiosLine::fail(int err) {
  fault_ = fault_line(err, path_);
  close_device();
}

bool TermiosLine::io_failed(int err) {
  if (err != EIO && err != ENXIO && err != ENODEV) return false;
  fail(err);
  return true;
}

void TermiosLine::restart() {
  if (reopenable_ && (fd_ < 0 || hung_up(fd_))) open_device();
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
  if (fd_ < 0 || !modem_lines_) return;
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) != 0) {
    if (!io_failed(errno)) modem_lines_ = false;
    return;
  }
  bits &= ~(TIOCM_RTS | TIOCM_DTR);
  if (mcr & modem::rts_out) bits |= TIOCM_RTS;
  if (mcr & modem::dtr_out) bits |= TIOCM_DTR;
  if (ioctl(fd_, TIOCMSET, &bits) != 0 && !io_failed(errno)) modem_lines_ = false;
}

uint8_t TermiosLine::modem_lines() {
  if (fd_ < 0) return 0;
  int bits = TIOCM_CTS | TIOCM_DSR | TIOCM_CD;  // what a line without modem lines shows
  if (modem_lines_ && ioctl(fd_, TIOCMGET, &bits) != 0) {
    if (io_failed(errno)) return 0;
    modem_lines_ = false;
    bits = TIOCM_CTS | TIOCM_DSR | TIOCM_CD;
  }
  const bool cts_off = (bits & TIOCM_CTS) == 0;
  if (cts_off && !cts_off_) cts_recheck_us_ = kCtsRecheckFirstUs;
  cts_off_ = cts_off;
  uint8_t v = 0;
  if (bits & TIOCM_CTS) v |= modem::cts;
  if (bits & TIOCM_DSR) v |= modem::dsr;
  if (bits & TIOCM_RI) v |= modem::ri;
  if (bits & TIOCM_CD) v |= modem::dcd;
  return v;
}

bool TermiosLine::rx_ready() {
  if (!received_.empty()) return true;
  if (fd_ < 0) return false;
  int waiting = 0;
  if (ioctl(fd_, FIONREAD, &waiting) != 0) {
    fail(errno);  // an unplugged adapter (a hung-up tty answers EIO), or a pty's far end gone
    return false;
  }
  return waiting > 0;
}

uint8_t TermiosLine::rx_take() {
  if (received_.empty() && fd_ >= 0) {
    uint8_t buf[kReadChunk];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0) received_.insert(received_.end(), buf, buf + n);
    if (n == 0) fail(kHangUp);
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
    io_failed(errno);
    queued = 0;
  }
  return queued;
}

bool TermiosLine::tx_holding_empty() { return output_queue() == 0; }

bool TermiosLine::tx_empty() {
  if (fd_ < 0 || !sending_) return true;
  if (clock_.now_us() - put_us_ < char_us_) return false;
  if (output_queue() > 0) return false;
  if (fd_ >= 0 && driver_lsr_) {
    unsigned lsr = 0;
    if (ioctl(fd_, TIOCSERGETLSR, &lsr) == 0) {
      if (!(lsr & TIOCSER_TEMT)) return false;
    } else if (!io_failed(errno)) {
      driver_lsr_ = false;  // the driver has no such report
    }
  }
  sending_ = false;
  return true;
}

void TermiosLine::tx_put(uint8_t byte) {
  if (fd_ < 0) return;
  const ssize_t n = write(fd_, &byte, 1);
  if (n < 0 && errno != EAGAIN && errno != EINTR) return fail(errno);
  sending_ = true;
  put_us_ = clock_.now_us();
}

// The transmitter: the moment the byte has left by the line's rate, then short looks
// while the driver lags; CTS: looks that grow further apart while it stays off.
int64_t TermiosLine::send_deadline_us(int64_t now) {
  int64_t t = kForever;
  if (sending_) {
    const int64_t due = put_us_ + char_us_;
    t = due > now ? due : now + kLateRecheckUs;
  }
  if (cts_off_) {
    t = std::min(t, now + cts_recheck_us_);
    cts_recheck_us_ = std::min(2 * cts_recheck_us_, kCtsRecheckMaxUs);
  }
  return t;
}

WaitHint TermiosLine::wait_hint(Await what) {
  if (fd_ < 0) return {};
  const int64_t now = clock_.now_us();
  WaitHint h;
  if (what != Await::send) {
    h.fd = fd_;
    h.events = POLLIN;
    if (!received_.empty()) h.deadline_us = now;
  }
  if (what != Await::receive) h.deadline_us = std::min(h.deadline_us, send_deadline_us(now));
  return h;
}

}  // namespace platform::serial
