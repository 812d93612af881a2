#pragma once
#include <deque>
#include <optional>
#include <string>

#include "platform/clock/clock.h"
#include "platform/keyboard/key_decoder.h"
#include "platform/keyboard/keyboard.h"

namespace platform {

// Key codes from the terminal's input bytes, each byte stamped with the time it was
// read; the program reads the terminal during every wait, so that is when it arrived.
// Like the PC's keyboard buffer it keeps at most 15 keys waiting and drops the rest.
class TerminalKeyboard final : public Keyboard {
 public:
  static constexpr size_t kBufferKeys = 15;

  TerminalKeyboard(int fd, Clock& clock,
                   int64_t escape_delay_us = KeyDecoder::kDefaultEscapeDelayUs);
  void take_input() override;
  bool key_waiting() override;
  uint8_t read_key() override;
  int poll_fd() const override { return closed_ ? -1 : fd_; }
  int64_t wake_deadline_us() const override;
  void screen_shown(bool shown) override;
  bool leave_requested() const override { return leave_requested_; }
  // Asks the terminal on out_fd whether it speaks the progressive keyboard protocol; when
  // it answers, its "disambiguate" mode is switched on: ESC then comes as a sequence of
  // its own and needs no escape delay. A terminal that does not answer stays as it is.
  void ask_for_key_protocol(int out_fd);

 private:
  void keep(const DecodedKey& key);
  bool typed_unseen(int64_t t_us) const;

  int fd_;
  Clock& clock_;
  KeyDecoder decoder_;
  std::deque<DecodedKey> keys_;
  std::deque<DecodedKey> decoded_;      // of one take_input(), kept: no allocation per call
  std::optional<uint8_t> second_code_;  // of the extended key whose 0 was read
  bool closed_ = false;
  bool taken_just_now_ = false;  // take_input() was the latest call: key_waiting() need not
  // The latest stretch of time in which the screen could not be seen: from hidden_from
  // to hidden_until (INT64_MAX while it lasts); none while hidden_from is INT64_MAX.
  int64_t hidden_from_us_ = INT64_MAX;
  int64_t hidden_until_us_ = INT64_MAX;
  bool leave_requested_ = false;
  int protocol_fd_ = -1;  // where the query went, until the mode is switched on
};

// The escape delay from ESCDELAY (milliseconds, the terminal library's convention), or
// the default when it is unset or not a number.
int64_t escape_delay_from_environment();
// One line for stderr after the end when ESCDELAY is set but no number from 0 to 10000,
// or empty.
std::string escape_delay_note();

// The terminal has gone (its input ended or failed): the program must end.
struct TerminalGone {};

}  // namespace platform
