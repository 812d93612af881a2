// Reads terminfo strings; kept apart because <term.h> defines macros with common names.
#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <string>

#include "platform/console/terminal_signals.h"
#include "platform/console/terminal_type.h"

namespace platform {
namespace {
// Needs a terminal already set up by setupterm or curses. The result is a copy, so it outlives
// that terminal's data; an absent capability gives an empty string.
std::string terminfo_string(const char* cap) {
  const char* s = tigetstr(cap);
  // tigetstr answers (char*)-1 for a name that is no string capability.
  return (s && s != reinterpret_cast<const char*>(-1))  // NOLINT(performance-no-int-to-ptr)
             ? std::string(s)
             : std::string();
}

enum class Description { missing, cannot_place_cursor, fits };

Description look_up(const std::string& name, int fd) {
  int err = 0;
  // Passing &err makes setupterm return on failure instead of printing a message and exiting, so
  // the caller can try another name.
  if (setupterm(name.c_str(), fd, &err) != OK) return Description::missing;
  const bool places_cursor = !terminfo_string("cup").empty();
  // The trial description is released and cur_term cleared, so each look-up starts afresh and none
  // is left behind for curses. The cup test above has to come first, as it reads this description.
  del_curterm(cur_term);
  cur_term = nullptr;
  return places_cursor ? Description::fits : Description::cannot_place_cursor;
}

constexpr const char* kWhatToSet =
    "Bitte TERM auf den Typ des Terminals setzen, z. B. TERM=xterm-256color.";
}  // namespace

std::string terminal_reset_sequence() {
  return terminfo_string("sgr0") + terminfo_string("cnorm") + terminfo_string("rmcup");
}

std::optional<TerminalType> choose_terminal_type(int fd, std::string& why_not) {
  const char* env = std::getenv("TERM");
  const std::string term = env ? env : "";
  if (term.empty()) {
    why_not =
        std::string("tuergong: TERM ist nicht gesetzt, der Typ des Terminals ist unbekannt. ") +
        kWhatToSet;
    return std::nullopt;
  }
  switch (look_up(term, fd)) {
    case Description::fits:
      return TerminalType{term, ""};
    // A terminal that is known but cannot place the cursor gets no substitute; just a missing
    // description leads on to the fallback.
    case Description::cannot_place_cursor:
      why_not = "tuergong: Das Terminal TERM=" + term +
                " kann keine Vollbild-Anzeige (keine Cursor-Positionierung). " + kWhatToSet;
      return std::nullopt;
    case Description::missing:
      break;
  }
  // The richer description is tried first. With an unknown TERM=abc and both present, the result
  // is xterm-256color with a note naming abc; xterm is used when the first does not fit.
  for (const char* closest : {"xterm-256color", "xterm"}) {
    if (look_up(closest, fd) == Description::fits)
      return TerminalType{closest, "tuergong: Für TERM=" + term +
                                       " fehlt hier die Terminal-Beschreibung; verwendet wurde " +
                                       closest + "."};
  }
  why_not = "tuergong: Für TERM=" + term +
            " fehlt hier die Terminal-Beschreibung (auch xterm fehlt). Bitte TERM auf einen hier "
            "bekannten Typ setzen (infocmp zeigt ihn) oder das Paket ncurses-term installieren.";
  return std::nullopt;
}

}  // namespace platform
