#pragma once
#include <deque>

#include "platform/clock/clock.h"
#include "platform/console/display.h"
#include "platform/keyboard/key_decoder.h"
#include "platform/keyboard/keyboard.h"

namespace platform {

// Key codes from the terminal's input bytes. Waiting for a key blocks in poll on the
// terminal (and on the display's resize signal); it never spins.
class TerminalKeyboard final : public Keyboard {
 public:
  TerminalKeyboard(int fd, Clock& clock, Display& display);
  bool key_waiting() override;
  uint8_t read_key() override;
  int poll_fd() const override { return fd_; }
  int64_t wake_deadline_us() const override;

 private:
  void read_input();  // takes what the terminal has sent, without blocking
  bool ready() const { return !codes_.empty() && display_.usable(); }

  static constexpr int64_t kEscapeDelayUs = 25'000;
  int fd_;
  Clock& clock_;
  Display& display_;
  KeyDecoder decoder_;
  std::deque<uint8_t> codes_;
  int64_t last_input_us_ = 0;
  bool closed_ = false;
};

// The terminal has gone (its input ended or failed): the program must end.
struct TerminalGone {};

}  // namespace platform
