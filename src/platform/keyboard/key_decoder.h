// Turns the bytes that a terminal sends into DOS key codes. Works on any byte source:
// feed bytes, take codes; an ESC that nothing follows within the escape delay is ESC.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

namespace platform {

class KeyDecoder {
 public:
  void feed(const char* bytes, size_t n) { pending_.append(bytes, n); }
  // Decodes what it can. With input_idle (no byte came within the escape delay), an
  // unfinished escape sequence is taken as it stands: a lone ESC becomes the ESC key.
  void decode(std::deque<uint8_t>& out, bool input_idle);
  // True while the bytes so far could still become a longer sequence.
  bool incomplete() const { return !pending_.empty(); }

 private:
  std::string pending_;
};

}  // namespace platform
