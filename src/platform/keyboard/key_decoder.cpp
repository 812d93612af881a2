#include "platform/keyboard/key_decoder.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/console/cp437.h"
#include "platform/keyboard/keyboard.h"

namespace platform {
namespace {

// A key that terminals send as an escape sequence: the sequence without its ESC and
// without a modifier parameter ("[1;5A" is "[A" with Ctrl), and its PC scan codes plain,
// with Shift, with Ctrl and with Alt, as the PC's BIOS delivers them. Shift leaves the
// cursor and editing keys as they are; 0 is a combination that the PC does not have.
struct SequenceKey {
  std::string_view seq;
  uint8_t plain, shift, ctrl, alt;
};
constexpr SequenceKey kSequenceKeys[] = {
    // Cursor and editing keys of xterm, VT220, tmux/screen and the Linux console.
    {"[A", scan::Up, scan::Up, 141, 152},
    {"[B", scan::Down, scan::Down, 145, 160},
    {"[C", scan::Right, scan::Right, 116, 157},
    {"[D", scan::Left, scan::Left, 115, 155},
    {"[H", scan::Home, scan::Home, 119, 151},
    {"[F", scan::End, scan::End, 117, 159},
    {"OA", scan::Up, scan::Up, 141, 152},
    {"OB", scan::Down, scan::Down, 145, 160},
    {"OC", scan::Right, scan::Right, 116, 157},
    {"OD", scan::Left, scan::Left, 115, 155},
    {"OH", scan::Home, scan::Home, 119, 151},
    {"OF", scan::End, scan::End, 117, 159},
    {"[1~", scan::Home, scan::Home, 119, 151},
    {"[7~", scan::Home, scan::Home, 119, 151},
    {"[4~", scan::End, scan::End, 117, 159},
    {"[8~", scan::End, scan::End, 117, 159},
    {"[2~", scan::Ins, scan::Ins, 146, 162},
    {"[3~", scan::Del, scan::Del, 147, 163},
    {"[5~", scan::PgUp, scan::PgUp, 132, 153},
    {"[6~", scan::PgDn, scan::PgDn, 118, 161},
    // rxvt: Shift and Ctrl with the arrows as sequences of their own.
    {"[a", scan::Up, scan::Up, scan::Up, scan::Up},
    {"[b", scan::Down, scan::Down, scan::Down, scan::Down},
    {"[c", scan::Right, scan::Right, scan::Right, scan::Right},
    {"[d", scan::Left, scan::Left, scan::Left, scan::Left},
    {"Oa", 141, 141, 141, 141},
    {"Ob", 145, 145, 145, 145},
    {"Oc", 116, 116, 116, 116},
    {"Od", 115, 115, 115, 115},
    // Shift+Tab (and Ctrl or Alt with it).
    {"[Z", 15, 15, 148, 165},
    // Function keys: F1 to F4 as SS3 or CSI, all of them as CSI number ~.
    {"OP", scan::F1, 84, 94, 104},
    {"OQ", scan::F2, 85, 95, 105},
    {"OR", scan::F3, 86, 96, 106},
    {"OS", scan::F4, 87, 97, 107},
    {"[P", scan::F1, 84, 94, 104},
    {"[Q", scan::F2, 85, 95, 105},
    {"[R", scan::F3, 86, 96, 106},
    {"[S", scan::F4, 87, 97, 107},
    {"[11~", scan::F1, 84, 94, 104},
    {"[12~", scan::F2, 85, 95, 105},
    {"[13~", scan::F3, 86, 96, 106},
    {"[14~", scan::F4, 87, 97, 107},
    {"[15~", scan::F5, 88, 98, 108},
    {"[17~", scan::F6, 89, 99, 109},
    {"[18~", scan::F7, 90, 100, 110},
    {"[19~", scan::F8, 91, 101, 111},
    {"[20~", scan::F9, 92, 102, 112},
    {"[21~", scan::F10, 93, 103, 113},
    {"[23~", scan::F11, 135, 137, 139},
    {"[24~", scan::F12, 136, 138, 140},
    // The Linux console's F1 to F5.
    {"[[A", scan::F1, 0, 0, 0},
    {"[[B", scan::F2, 0, 0, 0},
    {"[[C", scan::F3, 0, 0, 0},
    {"[[D", scan::F4, 0, 0, 0},
    {"[[E", scan::F5, 0, 0, 0},
};

// Alt with a character key, sent as ESC and the character: the key's scan code. Alt
// takes no notice of Shift, so upper-case letters give the same codes.
constexpr std::pair<char, uint8_t> kAltKeys[] = {
    {'q', 16},  {'w', 17},   {'e', 18},  {'r', 19},  {'t', 20},  {'y', 21},    {'u', 22},
    {'i', 23},  {'o', 24},   {'p', 25},  {'a', 30},  {'s', 31},  {'d', 32},    {'f', 33},
    {'g', 34},  {'h', 35},   {'j', 36},  {'k', 37},  {'l', 38},  {'z', 44},    {'x', 45},
    {'c', 46},  {'v', 47},   {'b', 48},  {'n', 49},  {'m', 50},  {'1', 120},   {'2', 121},
    {'3', 122}, {'4', 123},  {'5', 124}, {'6', 125}, {'7', 126}, {'8', 127},   {'9', 128},
    {'0', 129}, {'-', 130},  {'=', 131}, {'[', 26},  {']', 27},  {';', 39},    {'\'', 40},
    {'`', 41},  {'\\', 43},  {',', 51},  {'.', 52},  {'/', 53},  {'\x7f', 14}, {'\b', 14},
    {'\r', 28}, {'\t', 165},
};

// A sequence split into the key it names and the xterm modifier parameter
// (1 + Shift 1 + Alt 2 + Ctrl 4; Meta 8 counts as Alt).
struct Parsed {
  std::string id;
  int modifier = 1;
};

std::optional<int> number(std::string_view s) {
  int v = 0;
  const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (err != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<Parsed> parse(std::string_view seq) {
  const char intro = seq[0];
  const char final = seq.back();
  const std::string_view params = seq.substr(1, seq.size() - 2);
  if (params.empty() || (intro == '[' && params == "[")) return Parsed{std::string(seq)};
  if (intro == 'O') {  // SS3 with a modifier digit: "O5P"
    const auto m = number(params);
    if (!m) return std::nullopt;
    return Parsed{std::string{intro, final}, *m};
  }
  const size_t semi = params.find(';');
  const std::string_view first = params.substr(0, semi);
  int modifier = 1;
  if (semi != std::string_view::npos) {
    const auto m = number(params.substr(semi + 1));
    if (!m) return std::nullopt;
    modifier = *m;
  }
  if (final == '~') return Parsed{std::string("[").append(first).append("~"), modifier};
  if (!first.empty() && first != "1") return std::nullopt;  // "[2A" names no key
  return Parsed{std::string{intro, final}, modifier};
}

// The PC code of a key of kSequenceKeys (its id) with an xterm modifier parameter.
std::optional<uint8_t> table_code(std::string_view id, int modifier) {
  if (modifier < 1 || modifier > 16) return std::nullopt;
  const int m = modifier - 1;
  for (const auto& k : kSequenceKeys) {
    if (k.seq != id) continue;
    // The PC's order: Alt before Ctrl before Shift.
    const uint8_t code = (m & 10) ? k.alt : (m & 4) ? k.ctrl : (m & 1) ? k.shift : k.plain;
    if (code == 0) return std::nullopt;
    return code;
  }
  return std::nullopt;
}

std::optional<uint8_t> sequence_code(std::string_view seq) {
  if (seq.size() < 2) return std::nullopt;
  const auto p = parse(seq);
  if (!p) return std::nullopt;
  return table_code(p->id, p->modifier);
}

std::optional<uint8_t> alt_code(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [key, code] : kAltKeys)
    if (key == c) return code;
  return std::nullopt;
}

// Where an escape sequence (s[0] is the byte after ESC) ends. length counts the bytes
// after the ESC; complete is false while more bytes could still finish it. A byte that
// cannot continue a sequence ends it as a broken one.
struct SequenceEnd {
  bool complete = false;
  size_t length = 0;
};

SequenceEnd sequence_end(std::string_view s) {
  if (s[0] == 'O') {  // SS3, with a modifier digit on some older xterms ("O2P")
    if (s.size() >= 2 && s[1] >= '0' && s[1] <= '9') return {s.size() >= 3, 3};
    return {s.size() >= 2, 2};
  }
  if (s.size() >= 2 && s[1] == '[') return {s.size() >= 3, 3};  // the Linux console's F1-F5
  for (size_t i = 1; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x40 && c <= 0x7E) return {true, i + 1};  // final byte
    if (c < 0x20 || c > 0x3F) return {true, i};        // broken: ends before this byte
  }
  return {false, s.size()};
}

// The length of a UTF-8 character from its lead byte; 0 for a byte that leads none.
size_t utf8_length(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Whether c may stand at position k (1 to 3) of a character led by `lead`: a
// continuation byte, in the narrower ranges that exclude overlong forms, surrogates
// and code points above U+10FFFF.
bool continues(unsigned char lead, size_t k, unsigned char c) {
  unsigned char lo = 0x80, hi = 0xBF;
  if (k == 1) {
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  }
  return c >= lo && c <= hi;
}

char32_t code_point(std::string_view s) {
  static constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t cp = static_cast<unsigned char>(s[0]) & kLeadMask[s.size()];
  for (size_t k = 1; k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
  return cp;
}

// What the decoder does with the bytes at the front: wait for more, or take `length`
// bytes as one key (or as no key at all).
struct Step {
  bool wait = false;
  size_t length = 1;
  uint8_t count = 0;
  std::array<uint8_t, 2> codes{};
  bool protocol_answer = false;
};

Step wait_for_more() { return Step{true, 0, 0, {}}; }
// The terminal's answer that it speaks the progressive keyboard protocol.
[[maybe_unused]] Step protocol_answer(size_t length) {
  Step s{false, length, 0, {}};
  s.protocol_answer = true;
  return s;
}
Step no_key(size_t length) { return Step{false, length, 0, {}}; }
Step plain_key(size_t length, uint8_t code) { return Step{false, length, 1, {code, 0}}; }
Step extended_key(size_t length, std::optional<uint8_t> scan_code) {
  return Step{false, length, 2, {0, scan_code.value_or(kUnknownScanCode)}};
}

// A character above ASCII as its CP437 code (§ is 21, as the PC gives it). One that code
// page 437 lacks (€, ³, ´) is a key the PC would not know: an unknown extended key, which
// every screen refuses with its beep. A C1 control code is no key: nobody types one, it is
// a stray byte of a broken character.
Step letter(size_t length, char32_t c) {
  if (const auto code = cp437::from_unicode(c)) return plain_key(length, *code);
  if (c >= 0x80 && c <= 0x9F) return no_key(length);
  return extended_key(length, std::nullopt);
}

// A UTF-8 character at the front of s; a byte that starts none, or whose continuation
// does not follow, is a Latin-1 character of its own.
Step utf8_character(std::string_view s, bool settled) {
  const auto lead = static_cast<unsigned char>(s[0]);
  const size_t len = utf8_length(lead);
  for (size_t k = 1; k < len; ++k) {
    if (k >= s.size()) return settled ? letter(1, lead) : wait_for_more();
    if (!continues(lead, k, static_cast<unsigned char>(s[k]))) return letter(1, lead);
  }
  if (len == 0) return letter(1, lead);
  return letter(len, code_point(s.substr(0, len)));
}

Step next_key(std::string_view s, bool settled);

// The page in a browser never asks its terminal for the keyboard protocol (and its
// download is kept small): the protocol's keys are decoded in the native program only.
#ifndef __EMSCRIPTEN__
// The keypad's own keys under the keyboard protocol: its characters, or the cursor and
// editing key it is with Num Lock off, named by its kSequenceKeys id.
struct KeypadKey {
  char32_t code;
  char ch;
  std::string_view id;
};
constexpr KeypadKey kKeypadKeys[] = {
    {57399, '0', ""},  {57400, '1', ""},  {57401, '2', ""},  {57402, '3', ""},  {57403, '4', ""},
    {57404, '5', ""},  {57405, '6', ""},  {57406, '7', ""},  {57407, '8', ""},  {57408, '9', ""},
    {57409, '.', ""},  {57410, '/', ""},  {57411, '*', ""},  {57412, '-', ""},  {57413, '+', ""},
    {57414, '\r', ""}, {57415, '=', ""},  {57416, ',', ""},  {57417, 0, "[D"},  {57418, 0, "[C"},
    {57419, 0, "[A"},  {57420, 0, "[B"},  {57421, 0, "[5~"}, {57422, 0, "[6~"}, {57423, 0, "[H"},
    {57424, 0, "[F"},  {57425, 0, "[2~"}, {57426, 0, "[3~"},
};
constexpr uint8_t kKeypadCentre = 76;  // the PC's scan code of the keypad's 5

// What Ctrl makes of an ASCII key on a terminal without the protocol (its C0 code), so
// that a key means the same with the protocol and without.
char ctrl_byte(char32_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 1);
  switch (c) {
    case ' ':
    case '@':
    case '2':
      return 0;
    case '[':
    case '3':
      return 27;
    case '\\':
    case '4':
      return 28;
    case ']':
    case '5':
      return 29;
    case '^':
    case '~':
    case '6':
      return 30;
    case '_':
    case '/':
    case '7':
      return 31;
    case '?':
    case '8':
      return 127;
    default:
      return static_cast<char>(c);
  }
}

// A key of the progressive keyboard protocol, from the parameters of
// CSI code[:alternates] [; modifiers[:event]] [; text] u; the modifiers are 1 + Shift 1 +
// Alt 2 + Ctrl 4 (+ Super, Hyper, Meta, the locks; Meta counts as Alt).
struct ProtocolKey {
  char32_t code = 0;
  bool shift = false, alt = false, ctrl = false;
  bool released = false;  // event 3: a key let go
  int xterm_modifier() const { return 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0); }
};

std::string_view field(std::string_view s, char separator, size_t index) {
  for (size_t i = 0; i < index; ++i) {
    const size_t at = s.find(separator);
    if (at == std::string_view::npos) return {};
    s = s.substr(at + 1);
  }
  return s.substr(0, s.find(separator));
}

std::optional<ProtocolKey> parse_protocol_key(std::string_view params) {
  const std::string_view key_field = field(params, ';', 0), mod_field = field(params, ';', 1);
  const auto code = number(field(key_field, ':', 0));
  const auto modifier =
      mod_field.empty() ? std::optional<int>(1) : number(field(mod_field, ':', 0));
  if (!code || *code < 0 || !modifier || *modifier < 1) return std::nullopt;
  const int m = *modifier - 1;
  ProtocolKey k;
  k.code = static_cast<char32_t>(*code);
  k.shift = (m & 1) != 0;
  k.alt = (m & (2 | 32)) != 0;
  k.ctrl = (m & 4) != 0;
  k.released = field(mod_field, ':', 1) == "3";
  return k;
}

constexpr char32_t kKeypadBegin = 57427;  // the keypad's 5 with Num Lock off
constexpr char32_t kPrivateUseFirst = 57344, kPrivateUseLast = 63743;

Step protocol_key(size_t length, std::string_view params) {
  const auto k = parse_protocol_key(params);
  if (!k) return extended_key(length, std::nullopt);
  if (k->released) return no_key(length);
  switch (k->code) {
    case 27:
      return k->alt ? extended_key(length, 1) : plain_key(length, key::Esc);
    case 13:
      if (k->alt) return extended_key(length, 28);
      return plain_key(length, k->ctrl ? '\n' : key::Enter);  // Ctrl+Enter is 10 on the PC
    case 9:
      if (k->alt) return extended_key(length, 165);
      if (k->ctrl) return extended_key(length, 148);
      return k->shift ? extended_key(length, 15) : plain_key(length, '\t');
    case 127:
      if (k->alt) return extended_key(length, 14);
      return plain_key(length, k->ctrl ? 127 : key::Backspace);
    case kKeypadBegin:
      return extended_key(length, kKeypadCentre);
    default:
      break;
  }
  for (const KeypadKey& pad : kKeypadKeys) {
    if (pad.code != k->code) continue;
    if (!pad.id.empty()) return extended_key(length, table_code(pad.id, k->xterm_modifier()));
    return plain_key(length, static_cast<uint8_t>(pad.ch));
  }
  const char32_t c = k->code;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF ||
      (c >= kPrivateUseFirst && c <= kPrivateUseLast))
    return extended_key(length, std::nullopt);  // a key that the PC does not have
  if (k->alt) return extended_key(length, c < 0x80 ? alt_code(static_cast<char>(c)) : std::nullopt);
  if (c >= 0x80) return letter(length, c);
  // An ASCII key, with Ctrl as its byte from a terminal without the protocol.
  const char b = k->ctrl ? ctrl_byte(c) : static_cast<char>(c);
  Step s = next_key(std::string_view(&b, 1), true);
  s.length = length;
  return s;
}

#endif

// ESC and what came with it (s[0] is the ESC).
Step escape(std::string_view s, bool settled) {
  const std::string_view rest = s.substr(1);
  if (rest.empty()) return settled ? plain_key(1, key::Esc) : wait_for_more();
  const char c = rest[0];
  if (c == key::Esc) return plain_key(1, key::Esc);  // ESC pressed twice
  if (c == '[' || c == 'O') {
    const SequenceEnd end = sequence_end(rest);
#ifndef __EMSCRIPTEN__
    if (end.complete && c == '[' && rest[end.length - 1] == 'u') {
      const std::string_view params = rest.substr(1, end.length - 2);
      if (!params.empty() && params[0] == '?') return protocol_answer(1 + end.length);
      return protocol_key(1 + end.length, params);
    }
#endif
    if (end.complete)
      return extended_key(1 + end.length, sequence_code(rest.substr(0, end.length)));
    if (!settled) return wait_for_more();
    if (rest.size() == 1) return extended_key(2, alt_code(c));  // Alt+[ or Alt+O
    return extended_key(1 + rest.size(), std::nullopt);         // a sequence cut short
  }
  if (static_cast<unsigned char>(c) >= 0x80) {  // Alt with a letter beyond ASCII
    const Step ch = utf8_character(rest, settled);
    if (ch.wait) return ch;
    return extended_key(1 + ch.length, std::nullopt);
  }
  return extended_key(2, alt_code(c));
}

Step next_key(std::string_view s, bool settled) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == key::Esc) return escape(s, settled);
  if (b >= 0x80) return utf8_character(s, settled);
  // Ctrl+Space or Ctrl+@: the PC's Ctrl+2, extended code 3 (never an extended-key prefix).
  if (b == 0x00) return extended_key(1, kCtrl2ScanCode);
  if (b == 0x7F) return plain_key(1, key::Backspace);  // as most terminals send it
  return plain_key(1, b);  // LF (Ctrl+J, Ctrl+Enter) stays 10, as on the PC
}

}  // namespace

void KeyDecoder::feed(const char* bytes, size_t n, int64_t t_us) {
  // A time before the last one counts as that one: the spans below rely on the order.
  if (!arrived_us_.empty() && t_us < arrived_us_.back()) t_us = arrived_us_.back();
  pending_.append(bytes, n);
  arrived_us_.insert(arrived_us_.end(), n, t_us);
}

// Arrival times never decrease, so where the span of one key ends never moves back for
// the next key: `end` only grows, and one decode costs time linear in the bytes it takes.
size_t KeyDecoder::span_end(size_t from, size_t end) const {
  const int64_t first = arrived_us_[from];
  if (end < from) end = from;
  while (end < pending_.size() &&
         (arrived_us_[end] == first || arrived_us_[end] - first < escape_delay_us_))
    ++end;
  return end;
}

int64_t KeyDecoder::decision_due_us() const {
  return pending_.empty() ? INT64_MAX : arrived_us_.front() + escape_delay_us_;
}

// The LF (or, from a telnet link, the NUL) that a terminal sends with the CR of its Enter
// key in one write belongs to that Enter.
static bool ends_enter(char c, int64_t t_us, int64_t cr_us) {
  return (c == '\n' || c == '\0') && t_us - cr_us <= kEnterPairUs;
}

void KeyDecoder::decode(std::deque<DecodedKey>& out, int64_t now_us) {
  size_t i = 0;
  size_t end = 0;
  while (i < pending_.size()) {
    const int64_t t = arrived_us_[i];
    if (ends_enter(pending_[i], t, cr_us_)) {
      cr_us_ = INT64_MIN / 2;
      ++i;
      continue;
    }
    const bool settled = now_us - t >= escape_delay_us_;
    end = span_end(i, end);
    const Step step = next_key(std::string_view(pending_).substr(i, end - i), settled);
    if (step.wait) break;
    if (step.count > 0) out.push_back(DecodedKey{step.codes, step.count, t});
    if (step.protocol_answer) protocol_answered_ = true;
    cr_us_ = (step.count == 1 && step.codes[0] == key::Enter) ? t : INT64_MIN / 2;
    i += step.length;
  }
  pending_.erase(0, i);
  arrived_us_.erase(arrived_us_.begin(), arrived_us_.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace platform
