// Which terminal description the program draws with: $TERM's, or the closest one that
// this machine has when $TERM names one it lacks.
#pragma once
#include <optional>
#include <string>

namespace platform {

struct TerminalType {
  std::string name;
  std::string note;  // one line for stderr after the program ends (a fallback), or empty
};

// The description to use for the terminal on fd. nullopt, with a German message for
// stderr in why_not, when none fits: TERM unset, or a terminal that cannot place the
// cursor (dumb), or no description at all. Touches the terminal in no way.
std::optional<TerminalType> choose_terminal_type(int fd, std::string& why_not);

}  // namespace platform
