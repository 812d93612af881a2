// Keys for tests: codes that arrive at given virtual times.
#pragma once
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "platform/clock/virtual_clock.h"
#include "platform/keyboard/keyboard.h"

namespace testing_support {

class ScriptKeyboard final : public platform::Keyboard {
 public:
  explicit ScriptKeyboard(platform::VirtualClock& clock);
  ~ScriptKeyboard() override;
  // Codes that arrive at the given time (ms of virtual time), or now.
  void at_ms(int64_t t_ms, std::vector<uint8_t> codes);
  void type(std::vector<uint8_t> codes);
  void type_text(const char* text);  // one code per character
  bool key_waiting() override;
  uint8_t read_key() override;
  size_t left() const { return keys_.size(); }
  int reads() const { return reads_; }

 private:
  struct Key {
    int64_t t_us;
    uint8_t code;
  };
  platform::VirtualClock& clock_;
  std::deque<Key> keys_;
  int source_id_ = 0;
  int reads_ = 0;
};

// Key codes of the keys that tests press.
namespace key {
inline const std::vector<uint8_t> Up{0, 72}, Down{0, 80}, Left{0, 75}, Right{0, 77}, PgUp{0, 73},
    PgDn{0, 81}, Ins{0, 82}, Del{0, 83}, Home{0, 71}, End{0, 79}, F1{0, 59}, F2{0, 60}, F3{0, 61},
    F4{0, 62}, F5{0, 63}, Enter{13}, Esc{27}, Space{32}, Backspace{8};
}

}  // namespace testing_support
