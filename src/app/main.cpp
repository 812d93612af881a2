// The melody editor in a terminal: the production platform, then the program itself.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/clock/real_clock.h"
#include "platform/console/colours.h"
#include "platform/console/terminal_display.h"
#include "platform/console/terminal_signals.h"
#include "platform/console/terminal_type.h"
#include "platform/disk/drives.h"
#include "platform/keyboard/terminal_keyboard.h"
#include "platform/platform.h"
#include "platform/sound/select.h"
#include "screens/program.h"
#include "sim/sim_port.h"

namespace {
// What only colour tells apart, shown in reverse video on a terminal without colours:
// white on black, the current line of the note window (the other lines are light blue),
// and white on cyan, the browser's bar (the other entries are on blue).
using namespace platform::colours;
const std::vector<uint8_t> kMarkedByColourOnly = {(kBlack << 4) | kWhite, (kCyan << 4) | kWhite};
}  // namespace

int main() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("tuergong: bitte in einem Terminal starten.\n", stderr);
    return 1;
  }
  std::string why_not;
  const auto terminal = platform::choose_terminal_type(STDOUT_FILENO, why_not);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", why_not.c_str());
    return 1;
  }
  platform::file_writes_report_errors();
  dos::install_drives_from_environment();
  sim::use_simulated_ports();
  platform::RealClock clock;
  auto speaker = platform::select_speaker(clock);
  int status = 0;
  {
    platform::TerminalDisplay display(terminal->name, kMarkedByColourOnly);
    platform::TerminalKeyboard keyboard(STDIN_FILENO, clock,
                                        platform::escape_delay_from_environment());
    platform::Installation installed(clock, keyboard, *speaker.speaker, &display);
    try {
      status = screens::tuergong_main();
      display.finish(platform::sys().screen);
    } catch (const platform::LeaveRequested&) {
      status = 0;  // ESC at the notice that the terminal is too small
    } catch (const platform::TerminalGone&) {
      status = 1;
    }
  }
  speaker.speaker->silence();
  platform::run_last_moment_hooks();
  if (!terminal->note.empty()) std::fprintf(stderr, "%s\n", terminal->note.c_str());
  const std::string sound_note = speaker.note.empty() ? speaker.speaker->end_note() : speaker.note;
  if (!sound_note.empty()) std::fprintf(stderr, "%s\n", sound_note.c_str());
  return status;
}
