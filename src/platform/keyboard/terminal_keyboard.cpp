#include "platform/keyboard/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/platform.h"

namespace platform {

TerminalKeyboard::TerminalKeyboard(int fd, Clock& clock, Display& display)
    : fd_(fd), clock_(clock), display_(display) {}

// The terminal's file stays blocking (the shell and the programs after this one share
// it); a read happens only when poll says bytes are there.
void TerminalKeyboard::read_input() {
  char buf[256];
  pollfd ready{fd_, POLLIN, 0};
  while (!closed_ && poll(&ready, 1, 0) > 0) {
    const ssize_t got = read(fd_, buf, sizeof buf);
    if (got > 0) {
      decoder_.feed(buf, static_cast<size_t>(got));
      last_input_us_ = clock_.now_us();
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) break;
    closed_ = true;  // end of input: the terminal is gone
  }
  const bool idle = clock_.now_us() - last_input_us_ >= kEscapeDelayUs;
  decoder_.decode(codes_, idle || closed_);
}

int64_t TerminalKeyboard::wake_deadline_us() const {
  if (ready()) return 0;  // a key held back while the screen did not fit is due now
  return decoder_.incomplete() ? last_input_us_ + kEscapeDelayUs : kForever;
}

bool TerminalKeyboard::key_waiting() {
  read_input();
  if (closed_ && codes_.empty()) throw TerminalGone{};
  return ready();
}

uint8_t TerminalKeyboard::read_key() {
  while (!key_waiting()) {
    std::vector<pollfd> fds{{fd_, POLLIN, 0}};
    if (const int w = display_.wake_fd(); w >= 0) fds.push_back({w, POLLIN, 0});
    clock_.wait(wake_deadline_us(), fds);
    display_.present(sys().screen);  // a resize shows at once, and so does a fitting size
  }
  const uint8_t code = codes_.front();
  codes_.pop_front();
  return code;
}

}  // namespace platform
