#include "emulator/gong_options.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace gong_emu {
namespace {

std::optional<long long> number(std::string_view s) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  long long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc{} || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<uint8_t> byte_value(std::string_view s) {
  const auto v = number(s);
  if (!v || *v < 0 || *v > 255) return std::nullopt;
  return static_cast<uint8_t>(*v);
}

bool apply_item(std::string_view item, Config& c) {
  Misbehaviour& m = c.misbehave;
  const size_t eq = item.find('=');
  const std::string_view key = item.substr(0, eq);
  const std::string_view value =
      eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);
  const bool flag = eq == std::string_view::npos;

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
      return false;
    return true;
  }
  if (key == "set") {
    const size_t colon = value.find(':');
    if (colon == std::string_view::npos) return false;
    const auto pos = number(value.substr(0, colon));
    const auto v = byte_value(value.substr(colon + 1));
    if (!pos || *pos < 0 || !v) return false;
    m.set_bytes.push_back({static_cast<size_t>(*pos), *v});
    return true;
  }
  if (key == "tempo") {
    const auto v = byte_value(value);
    if (!v) return false;
    m.tempo = *v;
    return true;
  }
  const auto v = number(value);
  if (!v || *v < 0) return false;
  if (key == "switches" && *v < kSlots)
    c.switches = static_cast<uint8_t>(*v);
  else if (key == "busy-us")
    c.byte_busy_us = *v;
  else if (key == "delay-us")
    c.answer_delay_us = *v;
  else if (key == "overlong" && *v <= static_cast<long long>(kMaxOverlong))
    m.overlong_bytes = static_cast<size_t>(*v);
  else
    return false;
  return true;
}

}  // namespace

std::vector<std::string> apply_options(std::string_view text, Config& config) {
  std::vector<std::string> unknown;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = text.find_first_of(", ", i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(i, end - i);
    if (!item.empty() && !apply_item(item, config)) unknown.emplace_back(item);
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
         "busy-us=N       CTS aus für N µs nach jedem Byte\n"
         "delay-us=N      N µs bis zur Antwort\n";
}

}  // namespace gong_emu
