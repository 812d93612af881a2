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
#include "cli/command_line.h"
#include "emulator/door_gong.h"
#include "emulator/gong_host.h"
#include "emulator/gong_options.h"
#include "platform/clock/real_clock.h"
#include "platform/error_text.h"
#include "platform/serial/termios_line.h"

namespace {

// A handler may safely write only such a type, so it just sets the flag; the callback given to
// serve reads it.
volatile sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

constexpr char kUsage[] =
    "Aufruf: tuergong-emu --pty [EINSTELLUNG...]\n"
    "        tuergong-emu --device PFAD [EINSTELLUNG...]\n"
    "        tuergong-emu --help | --version\n";

void print_help() {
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
    const std::string_view line = rest.substr(0, nl);
    // A string_view has no terminating zero, so the length goes along as the precision, which
    // printf takes as an int.
    std::printf("  %.*s\n", static_cast<int>(line.size()), line.data());
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
  }
}

// "--slot 3", "--tempo=20", "drop-line" and "set=2:0x29,no-line" all become items of the
// emulator's settings text; the items are checked by the emulator's settings reader.
struct Invocation {
  bool pty = false;
  std::string device;
  // Comma-separated items, each followed by a comma, such as "switches=3,tempo=20,"; apply_options
  // reads them.
  std::string settings;
  bool help = false;
  bool version = false;
  // Message for the user when --pty and --device do not fit together; empty when they do.
  std::string error;
  int status = -1;  // a usage error CLI11 has reported already
};

Invocation read_invocation(int argc, char** argv) {
  Invocation a;
  cli::Program app{"Türgong-Emulator", "tuergong-emu"};
  app.usage(kUsage);
  app.help_flag();
  app.allow_extras();  // settings without -- and settings given as --name
  app.flag("-h,--help", a.help).flag("--version", a.version).flag("--pty", a.pty);
  app.option("--device", a.device);
  static constexpr const char* kWithValue[] = {"slot", "switches", "tempo",   "overlong",
                                               "set",  "busy-us",  "delay-us"};
  std::vector<std::string> values[std::size(kWithValue)];
  for (size_t i = 0; i < std::size(kWithValue); ++i)
    app.option(std::string("--") + kWithValue[i], values[i]);
  a.status = app.parse(argc, argv);
  if (a.status >= 0) return a;
  for (size_t i = 0; i < std::size(kWithValue); ++i) {
    const std::string name = std::string_view(kWithValue[i]) == "slot" ? "switches" : kWithValue[i];
    for (const std::string& v : values[i])
      a.settings.append(name).append("=").append(v).append(",");
  }
  for (std::string item : app.remaining()) {
    if (item.rfind("--", 0) == 0) item.erase(0, 2);
    if (item.rfind("slot=", 0) == 0) item.replace(0, 4, "switches");
    a.settings += item + ",";
  }
  if (!a.help && !a.version && a.pty == !a.device.empty())
    a.error = "bitte genau eines von --pty und --device PFAD angeben";
  return a;
}

// Prints sixteen bytes to a row, beginning at index from: 20 bytes give a row of 16 and one of 4.
// Prints nothing when from is at or past the end.
void hex_lines(const std::vector<uint8_t>& bytes, size_t from) {
  for (size_t i = from; i < bytes.size(); i += 16) {
    std::printf(" ");
    for (size_t k = i; k < bytes.size() && k < i + 16; ++k) std::printf(" %.2X", bytes[k]);
    std::printf("\n");
  }
}

// The bytes of the log from position `from` (counted over all that came) in hex; those
// the log no longer keeps (a flood) are counted instead.
void hex_since(const gong_emu::ByteLog& log, uint64_t from) {
  if (from < log.dropped()) {
    std::printf("  (%llu Bytes davon nicht mehr gespeichert, es folgen die letzten %zu)\n",
                static_cast<unsigned long long>(log.dropped() - from), log.bytes().size());
    from = log.dropped();
  }
  hex_lines(log.bytes(), static_cast<size_t>(from - log.dropped()));
}

// Tells, after every wake-up, what the gong has done since the last time.
class Report {
 public:
  explicit Report(gong_emu::DoorGong& gong) : gong_(gong) {}

  void report() {
    const gong_emu::ByteLog& rx = gong_.received_log();
    const auto& kept = rx.bytes();
    const bool stored = gong_.blocks_stored() > stored_;
    const bool request = rx.total() >= rx_ + 4 && kept.size() >= 4 &&
                         std::memcmp(&kept[kept.size() - 4], "\xAA\x55\x03\xC0", 4) == 0;
    if (stored || request) {
      std::printf("empfangen: %s, %llu Bytes\n", stored ? "Speicherblock" : "Leseanfrage",
                  static_cast<unsigned long long>(rx.total() - rx_));
      hex_since(rx, rx_);
      rx_ = rx.total();
    }
    if (stored) {
      const gong_emu::Melody& m = gong_.slot(gong_.slot_index());
      std::printf("gespeichert in Platz %d: Tempo %d, %zu Zeile%s\n", gong_.slot_index(), m.tempo,
                  m.lines.size(), m.lines.size() == 1 ? "" : "n");
      stored_ = gong_.blocks_stored();
    }
    const gong_emu::ByteLog& tx = gong_.sent_log();
    if (tx.total() > tx_ && !sending_) {
      std::printf("sendet die Melodie aus Platz %d ...\n", gong_.slot_index());
      sending_ = true;
    }
    if (sending_ && !gong_.answer_pending()) {
      std::printf("gesendet: %llu Bytes\n", static_cast<unsigned long long>(tx.total() - tx_));
      hex_since(tx, tx_);
      tx_ = tx.total();
      sending_ = false;
    }
    std::fflush(stdout);
  }

  // Bytes that made no block or request, shown at the end (the latest of them).
  void rest() {
    const gong_emu::ByteLog& rx = gong_.received_log();
    if (rx.total() > rx_) {
      std::printf("empfangen, ohne Speicherblock oder Leseanfrage: %llu Bytes\n",
                  static_cast<unsigned long long>(rx.total() - rx_));
      hex_since(rx, rx_);
    }
  }

 private:
  gong_emu::DoorGong& gong_;
  uint64_t rx_ = 0, tx_ = 0;  // counted over all bytes that came
  // The value of blocks_stored() at the last report; a higher one means a new block.
  int stored_ = 0;
  bool sending_ = false;
};

}  // namespace

namespace {
// Settles the command line before any device is opened, then sets up signals, line, gong and host
// in that order and serves. Returns 0 after a normal end, cli::kUsage for bad settings and 1 when
// the line cannot be had or fails.
int run(int argc, char** argv) {
  const Invocation invocation = read_invocation(argc, argv);
  if (invocation.status >= 0) return invocation.status;
  if (invocation.help) {
    print_help();
    return 0;
  }
  if (invocation.version) {
    std::printf("tuergong-emu %s\n", app::kVersion);
    return 0;
  }
  gong_emu::Config config;
  const auto unknown = gong_emu::apply_options(invocation.settings, config);
  // If both are wrong, the message about --pty and --device wins; of several bad settings only the
  // first is named.
  if (!invocation.error.empty() || !unknown.empty()) {
    std::fprintf(stderr, "tuergong-emu: %s\n%sMehr mit „tuergong-emu --help“.\n",
                 !invocation.error.empty()
                     ? invocation.error.c_str()
                     : ("unbekannte oder ungültige Einstellung: " + unknown.front()).c_str(),
                 kUsage);
    return cli::kUsage;
  }
  // Line buffering lets a program that reads this output through a pipe get the path at once.
  // setvbuf has to come before the first output on the stream.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  // The empty initializer leaves SA_RESTART off, so a signal can break off a blocking system call
  // and the stop flag gets looked at.
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // When the reader of the output goes away, writes then fail with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  platform::RealClock clock;
  std::unique_ptr<platform::serial::TermiosLine> line;
  int slave_fd = -1;
  std::string name = invocation.device;
  if (invocation.pty) {
    // Also fills in name, the path that is opened and printed below.
    const int master = platform::serial::open_pty_master(name);
    if (master < 0) {
      std::fprintf(stderr, "tuergong-emu: kein Pseudo-Terminal zu bekommen: %s\n",
                   platform::error_text(errno).c_str());
      return 1;
    }
    // The emulator keeps the slave open itself, so that the editor may come and go
    // without the master seeing a hang-up.
    slave_fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    line = std::make_unique<platform::serial::TermiosLine>(master, name, clock);
    std::printf("%s\n", name.c_str());
  } else {
    line = std::make_unique<platform::serial::TermiosLine>(invocation.device, clock);
  }
  gong_emu::DoorGong gong(config);
  gong_emu::GongHost host(*line, gong, clock);
  // Asked only after the host's constructor has set speed and format, so a fault from opening or
  // set-up ends the run before it is announced as ready.
  if (const char* f = line->fault()) {
    std::fprintf(stderr, "tuergong-emu: %s\n", f);
    return 1;
  }
  std::printf("Türgong-Emulator bereit an %s: 300 Baud 8N1, Melodie-Platz %d%s.\n", name.c_str(),
              gong.slot_index(), invocation.pty ? ", Pseudo-Terminal ohne RTS/CTS" : "");

  Report reporter(gong);
  // serve calls this at the top of each round, before the next step, so it reports what the
  // previous round did. The last round is reported too, whether a signal or a line fault ends the
  // loop.
  host.serve([&] {
    reporter.report();
    return g_stop != 0;
  });
  reporter.rest();
  int status = 0;
  // Tells the two ways out of serve apart: a signal leaves status 0, a fault makes it 1.
  if (const char* f = line->fault()) {
    std::printf("Schnittstelle ausgefallen: %s\n", f);
    status = 1;
  }
  std::printf("beendet.\n");
  if (slave_fd >= 0) close(slave_fd);
  return status;
}
}  // namespace

int main(int argc, char** argv) {
  return cli::run_guarded("tuergong-emu", [&] { return run(argc, argv); });
}
