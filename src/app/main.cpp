// The melody editor in a terminal: the production platform, then the program itself.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "platform/clock/real_clock.h"
#include "platform/console/terminal_display.h"
#include "platform/console/terminal_signals.h"
#include "platform/disk/drives.h"
#include "platform/keyboard/terminal_keyboard.h"
#include "platform/platform.h"
#include "platform/sound/select.h"
#include "screens/program.h"
#include "sim/sim_port.h"

int main() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("tuergong: bitte in einem Terminal starten.\n", stderr);
    return 1;
  }
  dos::install_drives_from_environment();
  sim::use_simulated_ports();
  platform::RealClock clock;
  auto speaker = platform::select_speaker(clock);
  int status = 0;
  {
    platform::TerminalDisplay display;
    platform::TerminalKeyboard keyboard(STDIN_FILENO, clock, display);
    platform::Installation installed(clock, keyboard, *speaker.speaker, &display);
    try {
      status = screens::tuergong_main();
      display.finish(platform::sys().screen);
    } catch (const platform::TerminalGone&) {
      status = 1;
    }
  }
  speaker.speaker->silence();
  platform::run_last_moment_hooks();
  if (!speaker.note.empty()) std::fprintf(stderr, "%s\n", speaker.note.c_str());
  return status;
}
