#include "platform/keyboard/key_decoder.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/console/cp437.h"
#include "platform/keyboard/keyboard.h"

namespace platform {
namespace {

// Escape sequences of xterm, VT220, rxvt, tmux/screen and the Linux console, without
// their leading ESC and with any modifier parameter removed (see normalise below).
constexpr std::array<std::pair<std::string_view, uint8_t>, 40> kSequences{{
    {"[A", scan::Up},    {"[B", scan::Down},  {"[C", scan::Right}, {"[D", scan::Left},
    {"[H", scan::Home},  {"[F", scan::End},   {"OA", scan::Up},    {"OB", scan::Down},
    {"OC", scan::Right}, {"OD", scan::Left},  {"OH", scan::Home},  {"OF", scan::End},
    {"OP", scan::F1},    {"OQ", scan::F2},    {"OR", scan::F3},    {"OS", scan::F4},
    {"[P", scan::F1},    {"[Q", scan::F2},    {"[R", scan::F3},    {"[S", scan::F4},
    {"[11~", scan::F1},  {"[12~", scan::F2},  {"[13~", scan::F3},  {"[14~", scan::F4},
    {"[15~", scan::F5},  {"[17~", scan::F6},  {"[18~", scan::F7},  {"[19~", scan::F8},
    {"[20~", scan::F9},  {"[21~", scan::F10}, {"[23~", scan::F11}, {"[24~", scan::F12},
    {"[1~", scan::Home}, {"[2~", scan::Ins},  {"[3~", scan::Del},  {"[4~", scan::End},
    {"[5~", scan::PgUp}, {"[6~", scan::PgDn}, {"[7~", scan::Home}, {"[8~", scan::End},
}};
// The Linux console's function keys: ESC [ [ A to ESC [ [ E.
constexpr std::array<std::pair<std::string_view, uint8_t>, 5> kLinuxConsole{{
    {"[[A", scan::F1},
    {"[[B", scan::F2},
    {"[[C", scan::F3},
    {"[[D", scan::F4},
    {"[[E", scan::F5},
}};

// Drops modifier parameters: "[1;5A" -> "[A", "[15;2~" -> "[15~", "O5P" -> "OP".
std::string normalise(std::string_view seq) {
  const char intro = seq[0];
  const char final = seq.back();
  std::string_view params = seq.substr(1, seq.size() - 2);
  if (const auto semi = params.find(';'); semi != std::string_view::npos)
    params = params.substr(0, semi);
  if (final != '~' && (params == "1" || intro == 'O')) params = {};
  return std::string(1, intro) + std::string(params) + final;
}

std::optional<uint8_t> lookup(std::string_view seq) {
  for (const auto& [s, code] : kLinuxConsole)
    if (s == seq) return code;
  const std::string n = normalise(seq);
  for (const auto& [s, code] : kSequences)
    if (s == n) return code;
  return std::nullopt;
}

// Length of a complete escape sequence at the start of s (s[0] is the byte after ESC),
// 0 if it is not complete yet, -1 if s does not start a sequence.
int sequence_length(std::string_view s) {
  if (s.empty()) return 0;
  if (s[0] == 'O') {  // SS3, with a modifier digit on some older xterms ("O2P")
    if (s.size() >= 2 && s[1] >= '0' && s[1] <= '9') return s.size() >= 3 ? 3 : 0;
    return s.size() >= 2 ? 2 : 0;
  }
  if (s[0] != '[') return -1;
  if (s.size() >= 2 && s[1] == '[') return s.size() >= 3 ? 3 : 0;  // Linux console F1-F5
  for (size_t i = 1; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x40 && c <= 0x7E) return static_cast<int>(i + 1);  // final byte
    if (c < 0x20 || c > 0x3F) return static_cast<int>(i);        // broken: stop here
  }
  return 0;
}

// Length of a UTF-8 character from its first byte; 1 for a stray byte.
size_t utf8_length(unsigned char b) {
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

void KeyDecoder::decode(std::deque<uint8_t>& out, bool input_idle) {
  size_t i = 0;
  while (i < pending_.size()) {
    const auto b = static_cast<unsigned char>(pending_[i]);
    if (b == key::Esc) {
      const std::string_view rest = std::string_view(pending_).substr(i + 1);
      const int len = sequence_length(rest);
      if (len == 0 && !input_idle) break;  // wait for the rest of the sequence
      if (len < 0 && rest[0] >= 0x20 && rest[0] < 0x7F) {
        i += 2;  // Alt with a key: no key of this program, and never an ESC that quits
        continue;
      }
      if (len <= 0) {  // a lone ESC
        out.push_back(key::Esc);
        i += 1;
        continue;
      }
      if (const auto code = lookup(rest.substr(0, len))) {
        out.push_back(0);
        out.push_back(*code);
      }  // an unknown sequence is swallowed whole, never typed as letters
      i += 1 + len;
      continue;
    }
    if (b >= 0x80) {
      const size_t len = utf8_length(b);
      if (i + len > pending_.size()) {
        if (!input_idle) break;
        i = pending_.size();  // a broken character at the end of the input
        continue;
      }
      const std::string cp = cp437::from_utf8(std::string_view(pending_).substr(i, len));
      // Only the letters above ASCII come this way; an overlong form of an ASCII code
      // (even of NUL) is no key.
      const auto code = static_cast<uint8_t>(cp[0]);
      if (cp.size() == 1 && code >= 0x80) out.push_back(code);
      i += len;
      continue;
    }
    if (b == 0x00) {
    }  // Ctrl+Space: no key, and never an extended-key prefix
    else if (b == 0x7F)
      out.push_back(8);  // Backspace as most terminals send it
    else if (b == '\n')
      out.push_back(13);  // Enter
    else
      out.push_back(b);
    ++i;
  }
  pending_.erase(0, i);
}

}  // namespace platform
