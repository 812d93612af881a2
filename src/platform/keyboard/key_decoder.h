// Turns the bytes that a terminal sends into DOS key codes. Works on any byte source:
// feed bytes with the time they arrived, take keys. Whether an ESC starts a sequence or
// is the ESC key is decided by those arrival times, not by when the program reads them:
// what follows an ESC within the escape delay belongs to it.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>

namespace platform {

// One key: a code, or 0 and the scan code of an extended key; with the time its first
// byte arrived.
struct DecodedKey {
  std::array<uint8_t, 2> codes{};
  uint8_t count = 0;
  int64_t t_us = 0;
  bool operator==(const DecodedKey&) const = default;
};

// The second code of an extended key that no table knows: every screen refuses it.
inline constexpr uint8_t kUnknownScanCode = 0xFF;
// The second code of Ctrl+2, the PC's NUL key, which a terminal sends as the byte 0.
inline constexpr uint8_t kCtrl2ScanCode = 3;
// How soon after a CR an LF (or NUL) still counts as the second byte of one Enter: the
// terminal writes both at once, and nobody types Ctrl+J within 10 ms of Enter.
inline constexpr int64_t kEnterPairUs = 10'000;

class KeyDecoder {
 public:
  static constexpr int64_t kDefaultEscapeDelayUs = 100'000;
  explicit KeyDecoder(int64_t escape_delay_us = kDefaultEscapeDelayUs)
      : escape_delay_us_(escape_delay_us) {}

  void feed(const char* bytes, size_t n, int64_t t_us);
  // Decodes every key that is decided at time now_us. Bytes that may still become part of
  // a longer key (an ESC, the start of a sequence or of a UTF-8 character) wait until
  // the escape delay after their first byte has passed.
  void decode(std::deque<DecodedKey>& out, int64_t now_us);
  // True while bytes wait for a decision; decision_due_us tells when it falls.
  bool incomplete() const { return !pending_.empty(); }
  int64_t decision_due_us() const;
  int64_t escape_delay_us() const { return escape_delay_us_; }
  // Whether the terminal has answered the query of the progressive keyboard protocol
  // (CSI ? flags u): it speaks it. The answer itself is no key.
  bool protocol_answered() const { return protocol_answered_; }

 private:
  // The end of the bytes of pending_ from `from` on that arrived within the escape delay
  // of pending_[from]; `end` is where the previous key's span ended (it never lies beyond).
  size_t span_end(size_t from, size_t end) const;

  int64_t escape_delay_us_;
  std::string pending_;
  std::deque<int64_t> arrived_us_;  // one time per byte of pending_
  int64_t cr_us_ = INT64_MIN / 2;   // arrival of the CR just decoded as Enter
  bool protocol_answered_ = false;
};

}  // namespace platform
