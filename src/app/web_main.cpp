// The melody editor in a browser tab: the page's terminal, keys, sound and drives as the
// platform, then the same program as in a terminal. C: is the browser's own storage
// (mounted by the page before the program starts), L: the song library built into the
// page, COM1 the serial adapter the user picks (Web Serial), COM2 the emulated gong.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdlib>

#include "app/web_staff.h"
#include "app/web_upload.h"
#include "platform/clock/web_clock.h"
#include "platform/disk/drives.h"
#include "platform/keyboard/terminal_keyboard.h"
#include "platform/keyboard/web_key_input.h"
#include "platform/platform.h"
#include "platform/sound/web_speaker.h"
#include "program/program.h"
#include "sim/sim_port.h"

namespace {
// clang-format off
EM_JS(void, web_program_ended, (int status), { Module.tuergongEnded(status); });
// clang-format on
}  // namespace

int main() {
  // Emscripten starts with a umask that leaves new files no permission at all.
  ::umask(022);
  // L: is the song library, read-only as in an installation, so the browser's hint names it;
  // R: holds the copies of melodies not saved (the page keeps them, see web_storage.h), a
  // drive while there are any.
  dos::install_drives({{'C', "/c"}}, "/c", "/lieder", "/rettung");
  ::setenv("TUERGONG_COM1", "webserial", 0);
  ::setenv("TUERGONG_COM2", "sim", 0);
  ::setenv("TUERGONG_COM3", "none", 0);
  ::setenv("TUERGONG_COM4", "none", 0);
  sim::use_simulated_ports();

  platform::WebClock clock;
  platform::WebKeyInput input;
  clock.on_wake([&input] {
    input.take_chunk();
    if (!platform::TimeCritical::active()) app::take_uploads();
  });
  // The page hands over each key as a whole: an ESC alone is the ESC key at once.
  platform::TerminalKeyboard keyboard(input.read_fd(), clock, 0);
  platform::WebSpeaker speaker(clock);
  // The terminal, and beside it the staff that follows the melody.
  app::StaffDisplay display;
  platform::Installation installed(clock, keyboard, speaker, &display);
  const int status = program::tuergong_main();
  display.present(platform::sys().screen);
  speaker.silence();
  web_program_ended(status);
  return status;
}
