// tuergong-emu: the door-gong emulator on a tty, as the far end of the null-modem cable
// for the editor. `--pty` makes a pseudo-terminal pair and prints the path the editor is
// to use (TUERGONG_COM1=<path>); `--device PATH` serves a real serial port. Prints what
// the gong stores and sends, and serves until it is ended (Ctrl-C).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/version.h"
#include "emulator/door_gong.h"
#include "emulator/gong_host.h"
#include "emulator/gong_options.h"
#include "platform/clock/real_clock.h"
#include "platform/serial/termios_line.h"

namespace {

volatile sig_atomic_t g_ende = 0;
void on_signal(int) { g_ende = 1; }

constexpr char kUsage[] =
    "Aufruf: tuergong-emu --pty [EINSTELLUNG...]\n"
    "        tuergong-emu --device PFAD [EINSTELLUNG...]\n"
    "        tuergong-emu --help | --version\n";

void help() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "\n"
      "Spielt den Türgong am anderen Ende des Null-Modem-Kabels: 300 Baud 8N1,\n"
      "RTS/CTS Byte für Byte. Speichert einen Speicherblock im gewählten\n"
      "Melodie-Platz und sendet die Melodie zurück, beantwortet die Leseanfrage\n"
      "und zeigt, was er empfängt, speichert und sendet. Ende mit Strg-C.\n"
      "\n"
      "  --pty           neues Pseudo-Terminal; die erste Zeile der Ausgabe ist sein\n"
      "                  Pfad für den Editor: TUERGONG_COM1=<Pfad> tuergong\n"
      "                  (ein Pseudo-Terminal hat kein RTS/CTS: beide Seiten nehmen\n"
      "                  die Freigabe als gegeben)\n"
      "  --device PFAD   eine serielle Schnittstelle, z.B. /dev/ttyUSB0 (lesen und\n"
      "                  schreiben darf sie meist nur die Gruppe dialout)\n"
      "  --slot N        Melodie-Platz 0 bis 31 (wie die Schalter am Gong)\n"
      "  --help          diese Hilfe\n"
      "  --version       die Version\n"
      "\n"
      "Einstellungen (mit oder ohne --, auch durch Komma getrennt):\n",
      stdout);
  for (std::string_view rest = gong_emu::options_help(); !rest.empty();) {
    const size_t nl = rest.find('\n');
    const std::string_view zeile = rest.substr(0, nl);
    std::printf("  %.*s\n", static_cast<int>(zeile.size()), zeile.data());
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
  }
}

// "--slot 3", "--tempo=20", "drop-line" and "set=2:0x29,no-line" all become items of the
// emulator's settings text.
struct Aufruf {
  bool pty = false;
  std::string device;
  std::string einstellungen;
  bool hilfe = false;
  bool version = false;
  std::string fehler;
};

Aufruf lies_aufruf(int argc, char** argv) {
  Aufruf a;
  static constexpr std::string_view kMitWert[] = {"slot", "switches", "tempo",   "overlong",
                                                  "set",  "busy-us",  "delay-us"};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      a.hilfe = true;
      continue;
    }
    if (arg == "--version") {
      a.version = true;
      continue;
    }
    if (arg == "--pty") {
      a.pty = true;
      continue;
    }
    if (arg == "--device") {
      if (i + 1 >= argc)
        a.fehler = "--device braucht einen Pfad";
      else
        a.device = argv[++i];
      continue;
    }
    if (arg.rfind("--device=", 0) == 0) {
      a.device = arg.substr(9);
      continue;
    }
    if (arg.rfind("--", 0) == 0) arg.erase(0, 2);
    for (std::string_view name : kMitWert) {
      if (arg != name) continue;
      if (i + 1 < argc)
        arg += std::string("=") + argv[++i];
      else if (a.fehler.empty())
        a.fehler = "--" + arg + " braucht einen Wert";
    }
    if (arg.rfind("slot=", 0) == 0) arg.replace(0, 4, "switches");
    a.einstellungen += arg + ",";
  }
  if (a.fehler.empty() && !a.hilfe && !a.version && a.pty == !a.device.empty())
    a.fehler = "bitte genau eines von --pty und --device PFAD angeben";
  return a;
}

void hex_zeilen(const std::vector<uint8_t>& bytes, size_t von) {
  for (size_t i = von; i < bytes.size(); i += 16) {
    std::printf(" ");
    for (size_t k = i; k < bytes.size() && k < i + 16; ++k) std::printf(" %.2X", bytes[k]);
    std::printf("\n");
  }
}

// Tells, after every wake-up, what the gong has done since the last time.
class Bericht {
 public:
  explicit Bericht(gong_emu::DoorGong& gong) : gong_(gong) {}

  void melden() {
    const auto& rx = gong_.received();
    const bool gespeichert = gong_.blocks_stored() > gespeichert_;
    const bool anfrage =
        rx.size() >= rx_ + 4 && std::memcmp(&rx[rx.size() - 4], "\xAA\x55\x03\xC0", 4) == 0;
    if (gespeichert || anfrage) {
      std::printf("empfangen: %s, %zu Bytes\n", gespeichert ? "Speicherblock" : "Leseanfrage",
                  rx.size() - rx_);
      hex_zeilen(rx, rx_);
      rx_ = rx.size();
    }
    if (gespeichert) {
      const gong_emu::Melody& m = gong_.slot(gong_.slot_index());
      std::printf("gespeichert in Platz %d: Tempo %d, %zu Zeile%s\n", gong_.slot_index(), m.tempo,
                  m.lines.size(), m.lines.size() == 1 ? "" : "n");
      gespeichert_ = gong_.blocks_stored();
    }
    const auto& tx = gong_.sent();
    if (tx.size() > tx_ && !sendet_) {
      std::printf("sendet die Melodie aus Platz %d ...\n", gong_.slot_index());
      sendet_ = true;
    }
    if (sendet_ && !gong_.answer_pending()) {
      std::printf("gesendet: %zu Bytes\n", tx.size() - tx_);
      hex_zeilen(tx, tx_);
      tx_ = tx.size();
      sendet_ = false;
    }
    std::fflush(stdout);
  }

  // Bytes that made no block or request, shown at the end.
  void rest() {
    const auto& rx = gong_.received();
    if (rx.size() > rx_) {
      std::printf("empfangen, ohne Speicherblock oder Leseanfrage: %zu Bytes\n", rx.size() - rx_);
      hex_zeilen(rx, rx_);
    }
  }

 private:
  gong_emu::DoorGong& gong_;
  size_t rx_ = 0, tx_ = 0;
  int gespeichert_ = 0;
  bool sendet_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const Aufruf aufruf = lies_aufruf(argc, argv);
  if (aufruf.hilfe) {
    help();
    return 0;
  }
  if (aufruf.version) {
    std::printf("tuergong-emu (tuergong) %s\n", app::kVersion);
    return 0;
  }
  gong_emu::Config config;
  const auto unbekannt = gong_emu::apply_options(aufruf.einstellungen, config);
  if (!aufruf.fehler.empty() || !unbekannt.empty()) {
    std::fprintf(stderr, "tuergong-emu: %s\n%sMehr mit: tuergong-emu --help\n",
                 !aufruf.fehler.empty() ? aufruf.fehler.c_str()
                                        : ("unbekannte Einstellung: " + unbekannt.front()).c_str(),
                 kUsage);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  platform::RealClock clock;
  std::unique_ptr<platform::serial::TermiosLine> line;
  int slave_offen = -1;
  std::string name = aufruf.device;
  if (aufruf.pty) {
    const int master = platform::serial::open_pty_master(name);
    if (master < 0) {
      std::fprintf(stderr, "tuergong-emu: kein Pseudo-Terminal zu bekommen: %s\n",
                   std::strerror(errno));
      return 1;
    }
    // The emulator keeps the slave open itself, so that the editor may come and go
    // without the master seeing a hang-up.
    slave_offen = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    line = std::make_unique<platform::serial::TermiosLine>(master, name, clock);
    std::printf("%s\n", name.c_str());
  } else {
    line = std::make_unique<platform::serial::TermiosLine>(aufruf.device, clock);
  }
  gong_emu::DoorGong gong(config);
  gong_emu::GongHost host(*line, gong, clock);
  if (const char* f = line->fault()) {
    std::fprintf(stderr, "tuergong-emu: %s\n", f);
    return 1;
  }
  std::printf("Türgong-Emulator bereit an %s: 300 Baud 8N1, Melodie-Platz %d%s.\n", name.c_str(),
              gong.slot_index(), aufruf.pty ? ", Pseudo-Terminal ohne RTS/CTS" : "");

  Bericht bericht(gong);
  host.serve([&] {
    bericht.melden();
    return g_ende != 0;
  });
  bericht.rest();
  int status = 0;
  if (const char* f = line->fault()) {
    std::printf("Schnittstelle ausgefallen: %s\n", f);
    status = 1;
  }
  std::printf("beendet.\n");
  if (slave_offen >= 0) close(slave_offen);
  return status;
}
