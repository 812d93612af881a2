// The melody editor in a terminal: the production platform, then the program itself.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/version.h"
#include "cli/command_line.h"
#include "files/emergency_copy.h"
#include "platform/clock/real_clock.h"
#include "platform/console/colours.h"
#include "platform/console/terminal_display.h"
#include "platform/console/terminal_signals.h"
#include "platform/console/terminal_type.h"
#include "platform/console/word_wrap.h"
#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "platform/disk/emergency_copy.h"
#include "platform/disk/replace_file.h"
#include "platform/disk/song_library.h"
#include "platform/keyboard/terminal_keyboard.h"
#include "platform/platform.h"
#include "platform/serial/com_ports.h"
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

// A note line after the end is broken between words onto rows of a terminal of 80
// columns, so that each stays whole and the exit screen left above moves up by the rows
// it takes.
void print_note_line(const std::string& note) {
  const auto columns = [](const std::string& s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // a character starts
    }));
  };
  for (const std::string& line : platform::word_wrapped(note, 80, columns))
    std::fprintf(stderr, "%s\n", platform::in_terminal_charset(line).c_str());
}

// Each line of a note (none when it is empty).
void print_note(const std::string& note) {
  size_t start = 0;
  while (start < note.size()) {
    const size_t end = std::min(note.find('\n', start), note.size());
    print_note_line(note.substr(start, end - start));
    start = end + 1;
  }
}

// Once, while the copies' folder holds any: where the editor shows them.
std::string copies_note() {
  if (platform::emergency_copies_held() == 0) return {};
  if (dos::rescue_drive() < 0)
    return "tuergong: Notkopien liegen in " + platform::emergency_copy_folder();
  return "tuergong: Notkopien liegen im Editor auf Laufwerk R: (F4, dann R)";
}

constexpr char kUsage[] = "Aufruf: tuergong [--help | --version | --ports]\n";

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
      "  --ports     die COM-Ports und welches Gerät hinter jedem steckt\n"
      "\n"
      "Einstellungen (Umgebungsvariablen):\n"
      "  TUERGONG_SOUND      Tonausgabe: audio, pcspkr, wav:PFAD oder none;\n"
      "                      ohne: die erste, die geht (audio, dann pcspkr)\n"
      "  TUERGONG_DRIVE_C    Verzeichnis für Laufwerk C: (ohne: /)\n"
      "  TUERGONG_DRIVE_A ... TUERGONG_DRIVE_Z\n"
      "                      weitere Laufwerke; ein Buchstabe ohne Verzeichnis ist\n"
      "                      kein Laufwerk; L: ist ohne Einstellung die Lieder-\n"
      "                      sammlung (nur lesen), none oder leer: kein L:;\n"
      "                      R: sind ohne Einstellung die Notkopien (nur lesen)\n"
      "  TUERGONG_COM1 ... TUERGONG_COM4\n"
      "                      das Gerät hinter COMn: ein Pfad (/dev/ttyUSB0), sim für\n"
      "                      den eingebauten Gong-Emulator oder none; ohne: /dev/ttyS0\n"
      "                      bis /dev/ttyS3, wo der Kernel eine Schnittstelle meldet,\n"
      "                      dann die USB-Adapter in den freien Nummern (--ports)\n"
      "  TUERGONG_GONG       Einstellungen des emulierten Gongs hinter sim,\n"
      "                      z.B. switches=3,drop-line (siehe tuergong-emu --help)\n"
      "  ESCDELAY            Millisekunden, nach denen ESC allein als ESC gilt\n"
      "                      (ohne: 100)\n"
      "  TERM                der Terminal-Typ; ohne brauchbaren Typ endet der Editor\n"
      "  XDG_STATE_HOME      Notkopien: ginge eine ungespeicherte Melodie verloren\n"
      "                      (SIGHUP, SIGTERM, ESC, F4), sichert er sie in dessen\n"
      "                      tuergong/ (ohne: ~/.local/state/tuergong/), im Editor\n"
      "                      Laufwerk R:\n"
      "\n"
      "Der Editor startet auf dem Laufwerk und im Verzeichnis, in dem er aufgerufen\n"
      "wird; F3 speichert dort.\n",
      stdout);
  // The folder on lines of its own, broken to 80 columns however long its path is.
  if (const auto lieder = dos::installed_song_library(); !lieder.empty()) {
    std::fputs("Die Liedersammlung (inhalt.txt, *.lid) liegt in\n", stdout);
    std::fputs(cli::fit_path(lieder).c_str(), stdout);
    if (!dos::library_drive_from_environment().empty())
      std::fputs("und ist im Editor Laufwerk L: (F4, dann L).\n", stdout);
  }
  std::fputs("Mehr dazu: man tuergong\n", stdout);
}

// The COM table as F5 would read it now.
void list_ports() {
  namespace serial = platform::serial;
  sim::use_simulated_ports();
  const auto table = serial::read_com_table(serial::com_settings_from_environment(),
                                            serial::probe_roots_from_environment());
  std::fputs(serial::com_port_list(table).c_str(), stdout);
}

// Only --help, --version or --ports; anything else is a usage error. -1: no option (as after a lone
// "--"), so the editor starts.
int command_line(int argc, char** argv) {
  cli::Program app{"Türgong-Melodie-Editor", "tuergong"};
  app.usage(kUsage);
  app.help_flag();
  bool want_help = false, want_version = false, want_ports = false;
  app.flag("--help", want_help, "", true)
      .flag("--version", want_version, "", true)
      .flag("--ports", want_ports, "", true);
  if (const int status = app.parse(argc, argv); status >= 0) return status;
  if ((want_help ? 1 : 0) + (want_version ? 1 : 0) + (want_ports ? 1 : 0) > 1) {
    std::fprintf(stderr, "tuergong: nur ein Argument erlaubt\n%sMehr mit „tuergong --help“.\n",
                 kUsage);
    return cli::kUsage;
  }
  if (want_help)
    help();
  else if (want_version)
    std::printf("tuergong %s\n", app::kVersion);
  else if (want_ports)
    list_ports();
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
  // From here to the end no key turns into a signal, not even while curses is not in raw
  // mode (its start, the last screen and the notes after it).
  const platform::KeysSendNoSignals keys_send_no_signals(STDIN_FILENO);
  std::string why_not;
  const auto terminal = platform::choose_terminal_type(STDOUT_FILENO, why_not);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", why_not.c_str());
    return cli::kFailed;
  }
  platform::file_writes_report_errors();
  // A save cut short by a signal leaves no hidden file beside its target.
  platform::add_last_moment_hook(dos::disk::remove_pending_replacements);
  files::emergency_copy_prepare();
  dos::install_drives_from_environment(platform::emergency_copy_folder());
  sim::use_simulated_ports();
  platform::RealClock clock;
  // After the clock, so that the serial devices, which run on it, are closed before it goes.
  platform::serial::ComPortTable serial_ports;
  auto speaker = platform::select_speaker(clock);
  int status = 0;
  std::optional<platform::TerminalDisplay> display;
  try {
    display.emplace(terminal->name, kMarkedByColourOnly);
  } catch (const platform::TerminalUnusable& e) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return cli::kFailed;
  }
  {
    platform::TerminalKeyboard keyboard(STDIN_FILENO, clock,
                                        platform::escape_delay_from_environment());
    keyboard.ask_for_key_protocol(STDOUT_FILENO);
    platform::Installation installed(clock, keyboard, *speaker.speaker, &*display);
    try {
      status = program::tuergong_main();
      display->finish(platform::sys().screen);
    } catch (const platform::LeaveRequested&) {
      status = 0;  // ESC at the notice that the terminal is too small
    } catch (const platform::TerminalGone&) {
      // The terminal closed without a signal (yet), maybe within a command: the copy is
      // made of the melody as it is now.
      files::melody_maybe_changed();
      files::keep_unsaved_melody();
      status = 1;
    }
  }
  display.reset();  // the terminal back to normal before the notes below
  speaker.speaker->silence();
  platform::run_last_moment_hooks();
  platform::emergency_copy_report(STDERR_FILENO);
  print_note(copies_note());
  print_note(terminal->note);
  print_note(speaker.note.empty() ? speaker.speaker->end_note() : speaker.note);
  print_note(platform::escape_delay_note());
  print_note(sim::gong_settings_note());
  // Which device is behind which number, when the transfer did not work out.
  if (platform::serial::last_transfer_failed())
    print_note("Die Übertragung ging nicht. Die COM-Ports (tuergong --ports):\n" +
               platform::serial::com_port_list(platform::serial::com_ports()));
  return status;
}
}  // namespace

int main(int argc, char** argv) {
  return cli::run_guarded("tuergong", [&] { return run(argc, argv); });
}
