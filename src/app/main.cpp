// The melody editor in a terminal: the production platform, then the program itself.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "app/version.h"
#include "cli/command_line.h"
#include "platform/clock/real_clock.h"
#include "platform/console/colours.h"
#include "platform/console/terminal_display.h"
#include "platform/console/terminal_signals.h"
#include "platform/console/terminal_type.h"
#include "platform/disk/drives.h"
#include "platform/disk/replace_file.h"
#include "platform/disk/song_library.h"
#include "platform/keyboard/terminal_keyboard.h"
#include "platform/platform.h"
#include "platform/sound/select.h"
#include "program/program.h"
#include "sim/sim_port.h"

namespace {
// What only colour tells apart, shown in reverse video on a terminal without colours:
// white on black in the note window's current row, the current line (the other lines are
// light blue), and white on cyan in the browser's list, its bar (the other entries are on
// blue). White on black elsewhere (the browser's path line, its hints cleared while white
// was set, the name entry) is only bright, as such a terminal shows bright text anyway.
using namespace platform::colours;
const std::vector<platform::MarkedArea> kMarkedByColourOnly = {
    {(kBlack << 4) | kWhite, 19, 17, 34, 17},
    {(kCyan << 4) | kWhite, 2, 3, 15, 24},
};

constexpr char kUsage[] = "Aufruf: tuergong [--help | --version]\n";

void help() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "\n"
      "Türgong-Melodie-Editor: erstellt die Melodie eines elektronischen Türgongs\n"
      "Zeile für Zeile, spielt sie vor, speichert sie in .lid-Dateien und überträgt\n"
      "sie über ein Null-Modem-Kabel in den Gong und zurück. Läuft im Terminal mit\n"
      "mindestens 80 x 25 Zeichen. Ohne Argument startet der Editor.\n"
      "\n"
      "  --help      diese Hilfe\n"
      "  --version   die Version\n"
      "\n"
      "Einstellungen (Umgebungsvariablen):\n"
      "  TUERGONG_SOUND      Tonausgabe: audio, pcspkr, wav:PFAD oder none;\n"
      "                      ohne: die erste, die geht (audio, dann pcspkr)\n"
      "  TUERGONG_DRIVE_C    Verzeichnis für Laufwerk C: (ohne: /)\n"
      "  TUERGONG_DRIVE_A ... TUERGONG_DRIVE_Z\n"
      "                      weitere Laufwerke; ein Buchstabe ohne Verzeichnis ist\n"
      "                      kein Laufwerk; L: ist ohne Einstellung die Lieder-\n"
      "                      sammlung (nur lesen), none oder leer: kein L:\n"
      "  TUERGONG_COM1 ... TUERGONG_COM4\n"
      "                      das Gerät hinter COMn: ein Pfad (/dev/ttyUSB0), sim für\n"
      "                      den eingebauten Gong-Emulator oder none; ohne: /dev/ttyS0\n"
      "                      bis /dev/ttyS3, wo der Kernel eine Schnittstelle meldet\n"
      "  TUERGONG_GONG       Einstellungen des emulierten Gongs hinter sim,\n"
      "                      z.B. switches=3,drop-line (siehe tuergong-emu --help)\n"
      "  ESCDELAY            Millisekunden, nach denen ESC allein als ESC gilt\n"
      "                      (ohne: 100)\n"
      "  TERM                der Terminal-Typ; ohne brauchbaren Typ endet der Editor\n"
      "\n"
      "Der Editor startet auf dem Laufwerk und im Verzeichnis, in dem er aufgerufen\n"
      "wird; F3 speichert dort.\n",
      stdout);
  if (const auto lieder = dos::installed_song_library(); !lieder.empty()) {
    std::printf("Die Liedersammlung (inhalt.txt, *.lid) liegt in %s", lieder.c_str());
    std::fputs(dos::library_drive_from_environment().empty()
                   ? ".\n"
                   : ",\nim Editor Laufwerk L: (F4, dann L).\n",
               stdout);
  }
  std::fputs("Mehr dazu: man tuergong\n", stdout);
}

// Only --help or --version; anything else is a usage error. -1: no option (as after a lone
// "--"), so the editor starts.
int command_line(int argc, char** argv) {
  CLI::App app{"Türgong-Melodie-Editor", "tuergong"};
  cli::german(app);
  cli::set_usage(app, kUsage);
  app.set_help_flag();
  bool want_help = false, want_version = false;
  app.add_flag("--help", want_help)->disable_flag_override();
  app.add_flag("--version", want_version)->disable_flag_override();
  if (const int status = cli::parse(app, argc, argv); status >= 0) return status;
  if (want_help && want_version) {
    std::fprintf(stderr, "tuergong: nur ein Argument erlaubt\n%sMehr mit „tuergong --help“.\n",
                 kUsage);
    return cli::kUsage;
  }
  if (want_help)
    help();
  else if (want_version)
    std::printf("tuergong %s\n", app::kVersion);
  else
    return -1;
  return cli::kOk;
}

}  // namespace

namespace {
int run(int argc, char** argv) {
  if (argc > 1)
    if (const int status = command_line(argc, argv); status >= 0) return status;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("tuergong: bitte in einem Terminal starten.\n", stderr);
    return cli::kFailed;
  }
  std::string why_not;
  const auto terminal = platform::choose_terminal_type(STDOUT_FILENO, why_not);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", why_not.c_str());
    return cli::kFailed;
  }
  platform::file_writes_report_errors();
  // A save cut short by a signal leaves no hidden file beside its target.
  platform::add_last_moment_hook(dos::disk::remove_pending_replacements);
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
      status = program::tuergong_main();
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
  if (const std::string gong_note = sim::gong_settings_note(); !gong_note.empty())
    std::fprintf(stderr, "%s\n", gong_note.c_str());
  return status;
}
}  // namespace

int main(int argc, char** argv) {
  return cli::run_guarded("tuergong", [&] { return run(argc, argv); });
}
