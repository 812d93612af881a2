// A keyboard for benchmarks of an exchange: no key while it runs; while the message
// area's headline (row 18) shows the result, ESC is there for the final wait. The first
// moment it was seen there is noted: when the result was shown.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock/clock.h"
#include "platform/keyboard/keyboard.h"
#include "platform/platform.h"

namespace bench {

class EscAtTheEnd final : public platform::Keyboard {
 public:
  // result: a text that only the result of the exchange puts on row 18.
  EscAtTheEnd(platform::Clock& clock, std::string result)
      : clock_(clock), result_(std::move(result)) {}
  bool key_waiting() override {
    const bool shown = platform::sys().screen.row_text(18).find(result_) != std::string::npos;
    if (shown && result_shown_us < 0) result_shown_us = clock_.now_us();
    return shown;
  }
  uint8_t read_key() override { return platform::key::Esc; }
  int64_t result_shown_us = -1;

 private:
  platform::Clock& clock_;
  std::string result_;
};

}  // namespace bench
