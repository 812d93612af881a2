/*
 * Queues key codes with their arrival times and offers the front one's time to the virtual clock
 * as the next event. read_key waits on that clock until the front key is due, then removes it.
 */
#include "support/script_keyboard.h"

#include <algorithm>

namespace testing_support {

ScriptKeyboard::ScriptKeyboard(platform::VirtualClock& clock) : clock_(clock) {
  source_id_ = clock_.add_source({
      [this] { return keys_.empty() ? platform::kForever : keys_.front().t_us; },
      [](int64_t) {},
  });
}

ScriptKeyboard::~ScriptKeyboard() { clock_.remove_source(source_id_); }

void ScriptKeyboard::at_ms(int64_t t_ms, std::vector<uint8_t> codes) {
  // Times in the queue never go back, so the front key is the earliest: after a key at 500 ms, one
  // asked for at 200 ms also arrives at 500 ms.
  const int64_t t = std::max(t_ms * 1000, keys_.empty() ? 0 : keys_.back().t_us);
  for (uint8_t c : codes) keys_.push_back({t, c});
}

void ScriptKeyboard::type(std::vector<uint8_t> codes) {
  const int64_t t = std::max(clock_.now_us(), keys_.empty() ? 0 : keys_.back().t_us);
  for (uint8_t c : codes) keys_.push_back({t, c});
}

void ScriptKeyboard::type_text(const char* text) {
  for (const char* p = text; *p; ++p) type({static_cast<uint8_t>(*p)});
}

bool ScriptKeyboard::key_waiting() {
  return !keys_.empty() && keys_.front().t_us <= clock_.now_us();
}

uint8_t ScriptKeyboard::read_key() {
  while (!key_waiting()) clock_.wait(platform::kForever, {});  // throws when the script is over
  const uint8_t c = keys_.front().code;
  keys_.pop_front();
  ++reads_;
  return c;
}

}  // namespace testing_support
