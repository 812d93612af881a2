#include "platform/keyboard/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/console/terminal_signals.h"

namespace platform {

TerminalKeyboard::TerminalKeyboard(int fd, Clock& clock, int64_t escape_delay_us)
    : fd_(fd), clock_(clock), decoder_(escape_delay_us) {}

namespace {
constexpr int kLongestEscapeDelayMs = 10'000;

// ESCDELAY as milliseconds; why not, when it is set but no number of the range.
struct EscapeDelaySetting {
  std::optional<int> ms;
  std::string why_not;
};

EscapeDelaySetting escape_delay_setting() {
  const char* env = std::getenv("ESCDELAY");
  if (!env) return {};
  const char* end = env + std::strlen(env);
  long long ms = 0;
  const auto [p, err] = std::from_chars(env, end, ms);
  if (p != end || (err != std::errc() && err != std::errc::result_out_of_range) || p == env)
    return {std::nullopt, "keine Zahl"};
  if (err != std::errc() || ms < 0 || ms > kLongestEscapeDelayMs)
    return {std::nullopt,
            "außerhalb von 0 bis " + std::to_string(kLongestEscapeDelayMs) + " (Millisekunden)"};
  return {static_cast<int>(ms), {}};
}
}  // namespace

int64_t escape_delay_from_environment() {
  const auto setting = escape_delay_setting();
  return setting.ms ? int64_t{*setting.ms} * 1000 : KeyDecoder::kDefaultEscapeDelayUs;
}

std::string escape_delay_note() {
  const auto setting = escape_delay_setting();
  if (setting.why_not.empty()) return {};
  return std::string("tuergong: ESCDELAY=") + std::getenv("ESCDELAY") + ": " + setting.why_not +
         "; es galten " + std::to_string(KeyDecoder::kDefaultEscapeDelayUs / 1000) + " ms.";
}

// The terminal's file stays blocking (the shell and the programs after this one share
// it); a read happens only when poll says bytes are there.
void TerminalKeyboard::take_input() {
  char buf[256];
  pollfd ready{fd_, POLLIN, 0};
  while (!closed_ && poll(&ready, 1, 0) > 0) {
    const ssize_t got = read(fd_, buf, sizeof buf);
    if (got > 0) {
      decoder_.feed(buf, static_cast<size_t>(got), clock_.now_us());
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) break;
    closed_ = true;  // end of input: the terminal is gone
  }
  decoded_.clear();
  decoder_.decode(decoded_, closed_ ? INT64_MAX : clock_.now_us());
  for (const auto& k : decoded_) keep(k);
  taken_just_now_ = true;
  if (protocol_fd_ >= 0 && decoder_.protocol_answered()) {
    static constexpr char kDisambiguate[] = "\033[>1u";
    // Marked before it is sent: a signal in between still pops it (a pop of a mode
    // that never came is harmless).
    key_protocol_pushed(protocol_fd_);
    if (write(protocol_fd_, kDisambiguate, sizeof kDisambiguate - 1) <= 0) key_protocol_pushed(-1);
    protocol_fd_ = -1;
  }
}

void TerminalKeyboard::ask_for_key_protocol(int out_fd) {
  static constexpr char kQuery[] = "\033[?u";
  if (write(out_fd, kQuery, sizeof kQuery - 1) > 0) protocol_fd_ = out_fd;
}

bool TerminalKeyboard::typed_unseen(int64_t t_us) const {
  return t_us >= hidden_from_us_ && t_us < hidden_until_us_;
}

void TerminalKeyboard::keep(const DecodedKey& key) {
  if (typed_unseen(key.t_us)) {
    if (key.count == 1 && key.codes[0] == 27) leave_requested_ = true;
    return;  // typed at the notice that the screen does not fit: it never acts later
  }
  if (keys_.size() < kBufferKeys) keys_.push_back(key);
}

void TerminalKeyboard::screen_shown(bool shown) {
  const bool hidden_now = hidden_until_us_ == INT64_MAX && hidden_from_us_ != INT64_MAX;
  if (shown == !hidden_now) return;
  // Keys read up to this moment, in its microsecond too, were typed before the change
  // could be seen: the stretch starts or ends just after it.
  const int64_t now = clock_.now_us() + 1;
  if (shown) {
    hidden_until_us_ = now;
  } else {
    hidden_from_us_ = now;
    hidden_until_us_ = INT64_MAX;
  }
}

int64_t TerminalKeyboard::wake_deadline_us() const { return decoder_.decision_due_us(); }

// The program's test for a key takes the input and then asks: the terminal is looked at
// once for both.
bool TerminalKeyboard::key_waiting() {
  if (!taken_just_now_) take_input();
  taken_just_now_ = false;
  if (closed_ && keys_.empty() && !second_code_) throw TerminalGone{};
  return second_code_ || !keys_.empty();
}

uint8_t TerminalKeyboard::read_key() {
  while (!key_waiting()) {
    pollfd fds[] = {{fd_, POLLIN, 0}};
    clock_.wait(wake_deadline_us(), fds);
  }
  if (second_code_) {
    const uint8_t code = *second_code_;
    second_code_.reset();
    return code;
  }
  const DecodedKey key = keys_.front();
  keys_.pop_front();
  if (key.count == 2) second_code_ = key.codes[1];
  return key.codes[0];
}

}  // namespace platform
