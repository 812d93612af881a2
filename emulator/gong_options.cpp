#include "emulator/gong_options.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace gong_emu {
namespace {

// The most that makes sense for the times: CTS held off for 10 s after a byte, an answer
// after a minute (far beyond what the editor waits for). Beyond them the engine's
// arithmetic on microseconds would overflow.
constexpr long long kMaxBusyUs = 10'000'000;
constexpr long long kMaxDelayUs = 60'000'000;
// An answer byte to replace: the longest answer is an overlong one.
constexpr long long kMaxSetPosition = static_cast<long long>(kMaxOverlong) - 1;

// A number as written (decimal or 0x hexadecimal), or why it is none: not a number, or
// outside of lo to hi.
struct Number {
  long long value = 0;
  std::string error;  // empty: the value is good
};

Number number(std::string_view s, long long lo, long long hi) {
  const std::string outside = "außerhalb von " + std::to_string(lo) + " bis " + std::to_string(hi);
  int base = 10;
  const bool negative = !s.empty() && s[0] == '-';
  std::string_view digits = negative ? s.substr(1) : s;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  unsigned long long v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
  if (digits.empty() || end != digits.data() + digits.size() ||
      (ec != std::errc{} && ec != std::errc::result_out_of_range))
    return {0, "keine Zahl"};
  if (ec == std::errc::result_out_of_range || (negative && v != 0) ||
      v > static_cast<unsigned long long>(hi) || static_cast<long long>(v) < lo)
    return {0, outside};
  return {static_cast<long long>(v), {}};
}

// Applies one item: nothing when it was taken, "" for an item not known, else why its
// number was refused.
std::optional<std::string> apply_item(std::string_view item, Config& c) {
  Misbehaviour& m = c.misbehave;
  const size_t eq = item.find('=');
  const std::string_view key = item.substr(0, eq);
  const std::string_view value =
      eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);
  const bool flag = eq == std::string_view::npos;
  const std::string unknown;  // not known at all

  if (flag) {
    if (key == "withhold-cts")
      m.withhold_cts = true;
    else if (key == "never-answer")
      m.never_answer = true;
    else if (key == "no-line")
      m.no_line = true;
    else if (key == "drop-line")
      m.line_change = -1;
    else if (key == "add-line")
      m.line_change = +1;
    else if (key == "out-of-range")
      m.out_of_range = true;
    else if (key == "ff-tempo")
      m.set_bytes.push_back({0, 0xFF});
    else if (key == "ff-length")
      m.set_bytes.push_back({2, 0xFF});
    else
      return unknown;
    return std::nullopt;
  }
  if (key == "set") {
    const size_t colon = value.find(':');
    if (colon == std::string_view::npos) return unknown;
    const Number pos = number(value.substr(0, colon), 0, kMaxSetPosition);
    const Number v = number(value.substr(colon + 1), 0, 255);
    if (!pos.error.empty()) return pos.error;
    if (!v.error.empty()) return v.error;
    m.set_bytes.push_back({static_cast<size_t>(pos.value), static_cast<uint8_t>(v.value)});
    return std::nullopt;
  }
  struct Bounded {
    std::string_view key;
    long long lo, hi;
  };
  static constexpr Bounded kNumbers[] = {
      {"switches", 0, kSlots - 1},
      {"tempo", 0, 255},
      {"busy-us", 0, kMaxBusyUs},
      {"delay-us", 0, kMaxDelayUs},
      {"overlong", 0, static_cast<long long>(kMaxOverlong)},
  };
  for (const Bounded& b : kNumbers) {
    if (key != b.key) continue;
    const Number v = number(value, b.lo, b.hi);
    if (!v.error.empty()) return v.error;
    if (key == "switches")
      c.switches = static_cast<uint8_t>(v.value);
    else if (key == "tempo")
      m.tempo = static_cast<uint8_t>(v.value);
    else if (key == "busy-us")
      c.byte_busy_us = v.value;
    else if (key == "delay-us")
      c.answer_delay_us = v.value;
    else
      m.overlong_bytes = static_cast<size_t>(v.value);
    return std::nullopt;
  }
  return unknown;
}

}  // namespace

std::vector<std::string> apply_options(std::string_view text, Config& config) {
  std::vector<std::string> unknown;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = text.find_first_of(", ", i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(i, end - i);
    if (!item.empty()) {
      if (const auto why_not = apply_item(item, config))
        unknown.push_back(why_not->empty() ? std::string(item)
                                           : std::string(item) + ": " + *why_not);
    }
    i = end + 1;
  }
  return unknown;
}

const char* options_help() {
  return "switches=N      Melodie-Platz 0 bis 31 (Schalter am Gong)\n"
         "withhold-cts    gibt nie CTS frei\n"
         "never-answer    speichert, antwortet aber nicht\n"
         "drop-line       Antwort ohne die letzte Zeile\n"
         "add-line        Antwort mit der letzten Zeile doppelt\n"
         "tempo=N         Antwort mit anderem Tempo\n"
         "no-line         Antwort ohne jede Zeile (Tempo, FF, 1F)\n"
         "out-of-range    Noten über 36 und Längen über 9 in der Antwort\n"
         "overlong=N      N Bytes Antwort ohne FF\n"
         "set=P:V         Antwort-Byte P (0 = Tempo) wird V\n"
         "ff-tempo        FF an der Stelle des Tempos\n"
         "ff-length       FF an der Stelle der ersten Länge\n"
         "busy-us=N       CTS aus für N µs nach jedem Byte (bis 10000000)\n"
         "delay-us=N      N µs bis zur Antwort (bis 60000000)\n";
}

}  // namespace gong_emu
