// Reads terminfo strings; kept apart because <term.h> defines macros with common names.
#include <curses.h>
#include <term.h>

#include <string>

#include "platform/console/terminal_signals.h"

namespace platform {
namespace {
std::string terminfo_string(const char* cap) {
  const char* s = tigetstr(cap);
  return (s && s != reinterpret_cast<const char*>(-1)) ? std::string(s) : std::string();
}
}  // namespace

std::string terminal_reset_sequence() {
  return terminfo_string("sgr0") + terminfo_string("cnorm") + terminfo_string("rmcup");
}

}  // namespace platform
