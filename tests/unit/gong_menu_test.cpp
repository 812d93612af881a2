// The transfer screen of F5: its regions, the COM port choice, and the start of the
// exchanges, with COM ports on the simulated line.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "editor/eingabe.h"
#include "gong/gong_menu.h"
#include "model/store.h"
#include "platform/serial/com_ports.h"
#include "platform/serial/port_bus.h"
#include "platform/serial/termios_line.h"
#include "screens/editor_screen.h"
#include "sim/sim_port.h"
#include "support/serial_support.h"
#include "support/test_platform.h"
#include "support/unprivileged.h"

using namespace testing_support;
using namespace model;
using platform::serial::BusRecording;

namespace {

// Each test scripts its keys first and then runs the transfer screen to its end in one call, since
// nothing else can supply input while the call waits. The screen, the beeps, the recorded port
// accesses and the global store (co, zmax, no, la, rest) stay readable afterwards and carry the
// results. Time is virtual, so an ESC at 100,000 ms ends the final wait after an exchange. The
// later tests put pseudo-terminals in place of the simulated line, to bring in real device paths,
// locks and access rights.
constexpr int64_t kFinalEscMs = 100'000;

// A wait with no key left throws NothingScheduled. That becomes a test failure here, and
// keep_waiting then also fails the callers that expect redraw.
screens::Result menu(TestPlatform& p) {
  try {
    return gong::gong_menu();
  } catch (const platform::NothingScheduled&) {
    ADD_FAILURE() << "the transfer screen waited for a key that the test did not script";
    (void)p;
    return screens::Result::keep_waiting;
  }
}

// Text only: a comparison of two such lists does not notice a change of colour. Rows count from 1.
std::vector<std::string> rows(const TestPlatform& p) {
  std::vector<std::string> r;
  for (int i = 1; i <= 25; ++i) r.push_back(p.row(i));
  return r;
}

}  // namespace

TEST(GongMenu, SixRegionsWithTheirTextsAndColours) {
  TestPlatform p;
  ComSettings com{{"sim", "none", "none", "none"}};
  co = '1';
  p.keys.type(key::Esc);
  EXPECT_EQ(menu(p), screens::Result::redraw);

  const struct {
    int col, row;
    const char* text;
    int fg, bg;
  } fields[] = {
      // menu area, light grey
      {42, 8, "F1", kYellow, kLightGray},
      {44, 8, " -Melodie in den Türgong", kBlack, kLightGray},
      {46, 9, "abspeichern und Kontrolle", kBlack, kLightGray},
      {46, 10, "lesen.", kBlack, kLightGray},
      {4, 11, "Anzeigenfeld für empfangene", kBlack, kLightGray},
      {42, 12, "F2", kYellow, kLightGray},
      {44, 12, " -Melodie aus dem Gong nur lesen", kBlack, kLightGray},
      {4, 13, "und gesendete Daten (Noten)", kBlack, kLightGray},
      {46, 13, "und ins Prg. übernehmen", kBlack, kLightGray},
      {41, 15, "ESC", kYellow, kLightGray},
      {44, 15, " -Unterprogramm abbrechen", kBlack, kLightGray},
      {1, 16, "                                        ", kBlack, kLightGray},
      // hex field, black
      {4, 12, "                           ", kBlack, kBlack},
      // info line and message area, cyan
      {1, 17, "                         ", kLightRed, kCyan},
      {26, 17, "HIER STEHT DIE AKTUELLE INFO", kLightRed, kCyan},
      {17, 18, "Die Datenübertragung funktioniert auch mit dem", kRed, kCyan},
      {17, 19, "Betriebssystem WINDOWS.", kRed, kCyan},
      {1, 20, "                                                                                ",
       kRed, kCyan},
      {17, 21, "Bei einem PC mit normalem MS-DOS-Betreibssystem", kRed, kCyan},
      {17, 22, "geht natürlich alles exakter!", kRed, kCyan},
      {1, 25, "                                                                                ",
       kRed, kCyan},
      // info box, cyan
      {55, 1, "INFO", kLightRed, kCyan},
      {40, 2, " Zuerst COM-Port-Nummer einstellen, dann", kRed, kCyan},
      {40, 3, " NULL-MODEM-KABEL am Port und Türgong", kRed, kCyan},
      {40, 4, " anstecken. Die Schalter am Gong müssen", kRed, kCyan},
      {40, 5, " richtig eingestellt sein.", kRed, kCyan},
      // port box, requested as 14 and shown brown
      {1, 2, " COM-Port-Nummer: ", kBlack, kBrown},
      {19, 2, "1", kWhite, kBrown},
      {20, 2, " ist eingestellt.", kBlack, kBrown},
      {1, 3, "                                       ", kBlack, kBrown},
      {1, 4, "                                       ", kBlack, kBrown},
      {2, 5, "↓ ↑", kYellow, kBrown},
      {5, 5, " -ändern der COM-Port-Nummer", kBlack, kBrown},
      {1, 6, "                                       ", kBlack, kBrown},
  };
  for (const auto& f : fields) {
    EXPECT_TRUE(p.shows(f.col, f.row, f.text)) << f.text;
    // The text colour shows on the first glyph that is not a blank.
    const size_t glyph = std::string_view(f.text).find_first_not_of(' ');
    // An all-blank text gives npos and has no visible foreground to check. Otherwise the index is
    // added to the column: " COM-Port-Nummer: " at column 1 is checked at column 2. Leading blanks
    // are one byte each, so the byte index equals the cell offset even if the text contains UTF-8.
    if (glyph != std::string_view::npos) {
      EXPECT_EQ(p.fg(f.col + static_cast<int>(glyph), f.row), f.fg) << f.text;
    }
    EXPECT_EQ(p.bg(f.col, f.row), f.bg) << f.text;
  }
}

TEST(GongMenu, ArrowsChooseThePortWithoutWrappingAndTheChoiceLasts) {
  TestPlatform p;
  // COM1 and COM4 exist, COM2 and COM3 do not. The keys therefore lead over 1, 1, 2, two refusals,
  // 3, 4 and 4.
  ComSettings com{{"sim", "none", "none", "sim"}};
  co = '1';
  // Recording starts before the screen opens, so an empty list at the end covers drawing, choosing
  // and refusing alike.
  BusRecording bus;
  p.keys.type(key::Down);  // stays COM1
  p.keys.type(key::Up);    // COM2, which the PC has not
  p.keys.type(key::F1);    // refused
  p.keys.type(key::F2);    // refused
  p.keys.type(key::Up);
  p.keys.type(key::Up);  // COM4
  p.keys.type(key::Up);  // stays COM4
  p.keys.type(key::Esc);
  EXPECT_EQ(menu(p), screens::Result::redraw);
  EXPECT_EQ(co, '4');
  EXPECT_EQ(p.refusal_beeps(), 2);
  EXPECT_TRUE(bus.accesses().empty()) << "the UART was touched";
  EXPECT_TRUE(p.shows(19, 2, "4"));
  // The notice for an absent port must be gone again after passing COM2 and COM3.
  EXPECT_TRUE(p.shows(1, 3, "                                       "));

  // co is left as the first call set it, and the second call has to start from it.
  p.keys.type(key::Esc);
  menu(p);
  EXPECT_TRUE(p.shows(1, 2, " COM-Port-Nummer: 4 ist eingestellt."));

  // From 4 over 3 to 2: absent ports can be chosen in both directions, they only cannot be used.
  p.keys.type(key::Down);
  p.keys.type(key::Down);
  p.keys.type(key::Esc);
  menu(p);
  EXPECT_EQ(co, '2');
  EXPECT_TRUE(p.shows(1, 3, " Dieser COM-Port existiert NICHT auf"));
  EXPECT_TRUE(p.shows(1, 4, " Ihrem Computer!"));
  EXPECT_EQ(p.fg(2, 3), kLightRed);
  EXPECT_EQ(p.bg(2, 3), kBrown);
}

TEST(GongMenu, F1OnAnAbsentPortIsRefusedUntilAnExistingPortIsChosen) {
  TestPlatform p;
  ComSettings com{{"none", "sim", "none", "none"}};
  co = '1';
  // zmax is the index of the last line, so 0 means a melody of one line.
  zmax = 0, no[0] = 19, la[0] = 5, r_ges = 16;
  p.keys.type(key::F1);
  p.keys.type(key::Up);
  p.keys.type(key::F1);
  // One ESC is enough: it ends the exchange's final wait and the transfer screen with it.
  p.keys.at_ms(kFinalEscMs, key::Esc);
  EXPECT_EQ(menu(p), screens::Result::redraw);
  EXPECT_EQ(p.refusal_beeps(), 1);
  auto* gong = sim::sim_gong_at(0x2F8);
  ASSERT_NE(gong, nullptr);
  // After three leading bytes come r_ges (16 = 0x10), no[0] (19 = 0x13) and la[0] (5), then 0xFF
  // behind the last line and one closing byte.
  EXPECT_EQ(gong->received(),
            (std::vector<uint8_t>{0xAA, 0x55, 0x03, 0x10, 0x13, 0x05, 0xFF, 0x1F}));
  EXPECT_TRUE(p.shows(17, 18, "ES WURDE VERGLICHEN! ALLES OK!!!!!"));
}

TEST(GongMenu, KeysThatMeanNothingBeepAndChangeNothing) {
  // The reference picture is taken in a scope of its own, so that its platform is gone before the
  // second one is built.
  std::vector<std::string> still;
  {
    TestPlatform p;
    ComSettings com{{"sim", "none", "none", "none"}};
    co = '1';
    p.keys.type(key::Esc);
    menu(p);
    still = rows(p);
  }
  TestPlatform p;
  ComSettings com{{"sim", "none", "none", "none"}};
  co = '1';
  zmax = 0, no[0] = 19, la[0] = 5, r_ges = 16;
  BusRecording bus;
  for (const auto& k :
       {std::vector<uint8_t>{'a'}, key::Enter, key::F3, key::Left, std::vector<uint8_t>{' '}})
    p.keys.type(k);
  p.keys.type(key::Esc);
  EXPECT_EQ(menu(p), screens::Result::redraw);
  // One beep for each of the five keys: F3 and the left arrow count once here, whereas a running
  // exchange beeps for both codes of a function key.
  EXPECT_EQ(p.refusal_beeps(), 5);
  EXPECT_EQ(rows(p), still);
  EXPECT_TRUE(bus.accesses().empty());
  EXPECT_EQ(zmax, 0);
  // Building a block would have put the end marker 0xFF into the slot after the last line, which
  // is no[1] with zmax 0.
  EXPECT_EQ(no[1], 0) << "no store block was built";
}

namespace {
// A port address that answers like a UART still shifting out a byte.
struct Busy final : platform::serial::PortDevice {
  // Offset 5 is the line status register. 0x20 says that the holding register is empty, while the
  // missing 0x40 says that the shift register is not.
  uint8_t read(int offset) override { return offset == 5 ? 0x20 : 0x00; }
  void write(int, uint8_t) override {}
  platform::serial::WaitHint wait_hint(platform::serial::Await) override { return {}; }
};
}  // namespace

TEST(GongMenu, AUartThatFailsItsCheckShowsTheErrorScreenInsteadOfAnExchange) {
  TestPlatform p;
  ComSettings com{{"sim", "none", "none", "none"}};
  Busy uart;
  platform::serial::attach(0x3F8, uart);
  co = '1';
  BusRecording bus;
  p.keys.type(key::F2);
  p.keys.type({'x'});
  EXPECT_EQ(menu(p), screens::Result::redraw);
  // The bus refers to the local object, so it has to be detached before the object goes out of
  // scope.
  platform::serial::detach(0x3F8, &uart);
  EXPECT_TRUE(p.shows(3, 11, "des COM-Port's -->Status: 20 jetzt!"));
  EXPECT_EQ(p.keys.left(), 0u);
  // A byte written to the base address would be data sent. Word writes are left out because the
  // divisor latch shares that address during set-up.
  for (const auto& a : bus.accesses()) EXPECT_FALSE(a.write && a.port == 0x3F8 && !a.word) << a;
}

TEST(GongMenu, F5F2BringsTheGongsMelodyIntoTheEditor) {
  TestPlatform p;
  ComSettings com{{"sim", "none", "none", "none"}};
  p.show_editor();
  p.keys.type(key::F5);
  p.keys.type(key::F2);
  p.keys.at_ms(kFinalEscMs, key::Esc);
  EXPECT_EQ(editor::eingabe(), screens::Result::redraw);
  // The main loop's redraw after a sub-program.
  neu = 1;
  screens::Bild1();
  screens::Bild2();
  ASSERT_FALSE(rest.empty());
  screens::Bild3a();
  EXPECT_EQ(rest, "aus dem Gong");
  EXPECT_EQ(zmax, 1);
  EXPECT_EQ(z, 1);
  EXPECT_TRUE(p.shows(20, 17, "C  _h   1/2   "));  // the current line: the gong's last one
  EXPECT_TRUE(p.shows(20, 16, "E  _h   1/4   "));
  EXPECT_NE(p.row(2).find("Es ist das File: aus dem Gong geladen."), std::string::npos) << p.row(2);
}

TEST(GongMenu, AnAdapterPluggedInOrPulledOutIsSeenAtTheNextF5) {
  TestPlatform p;
  DeviceLink adapter;
  PtyPair pty;
  // The setting names the link and not the pseudo-terminal, so the configured path stays the same
  // while the device behind it comes and goes.
  ComSettings com{{adapter.path.c_str(), "none", "none", "none"}};
  co = '1';
  const std::string absent = " Dieser COM-Port existiert NICHT auf";
  // Both changes are covered with the settings left alone. The last round fails if the answer from
  // the plugged-in round is remembered.
  for (const bool plugged : {false, true, false}) {
    SCOPED_TRACE(plugged ? "plugged in" : "pulled out");
    if (plugged)
      adapter.plug(pty.slave_path);
    else
      adapter.pull();
    p.keys.type(key::Esc);
    EXPECT_EQ(menu(p), screens::Result::redraw);
    EXPECT_EQ(p.shows(1, 3, absent), !plugged) << p.row(3);
  }
}

// The transfer holds its port (the lock and TIOCEXCL) while it uses it, and lets it go on
// the way out of F5, so that another program can have it between two transfers.
TEST(GongMenu, ThePortIsHeldOnlyWhileTheTransferScreenUsesIt) {
  TestPlatform p;
  PtyPair pty;
  ComSettings com{{pty.slave_path.c_str(), "none", "none", "none"}};
  // Opened before any transfer, because TIOCEXCL turns away later opens by ordinary users. This
  // descriptor can still ask for the exclusive state while the port is held.
  const int keeper = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);  // as an emulator does
  ASSERT_GE(keeper, 0);
  // Root can open the device in spite of TIOCEXCL and is stopped only by the lock; other users
  // already fail at open. Either one counts as held. flock belongs to the open file description,
  // so it conflicts even within this one process.
  const auto held = [&] {
    int exclusive = 0;
    EXPECT_EQ(ioctl(keeper, TIOCGEXCL, &exclusive), 0);
    const int other = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const bool locked = other < 0 || flock(other, LOCK_EX | LOCK_NB) != 0;
    // Closing also gives back the lock if the probe obtained it; otherwise the probe itself would
    // block the next transfer.
    if (other >= 0) close(other);
    EXPECT_EQ(exclusive != 0, locked) << "the lock and TIOCEXCL go together";
    return locked;
  };
  co = '1';
  for (int transfer = 1; transfer <= 2; ++transfer) {
    SCOPED_TRACE(transfer);
    // The clock runs on from the first transfer to the second, so all moments are counted from
    // here.
    const int64_t start_ms = p.clock.now_us() / 1000;
    const int64_t look_us = (start_ms + 2'000) * 1000;  // while it waits for the answer
    std::optional<bool> held_during;
    // The first function names the next due moment, the second acts when time reaches it. Once the
    // look is taken, kForever keeps the source from being due again.
    const int source =
        p.clock.add_source({[&] { return held_during ? platform::kForever : look_us; },
                            [&](int64_t t) {
                              if (!held_during && t >= look_us) held_during = held();
                            }});
    p.keys.at_ms(start_ms + 100, key::F1);
    p.keys.at_ms(start_ms + 5'000, key::Esc);
    EXPECT_EQ(menu(p), screens::Result::redraw);
    // The source captures locals of this round by reference and must not outlive them.
    p.clock.remove_source(source);
    // An empty optional fails too, so a look that never took place does not pass as held.
    EXPECT_EQ(held_during, std::optional<bool>(true));
    EXPECT_FALSE(held());
    EXPECT_EQ(pty.read_master(8).size(), 8u);  // the store block went out each time
  }
  close(keeper);
}

// The three texts and the status stay; one more line says what is wrong and what helps.
TEST(GongMenu, ASetUpThatFailsOnTheDeviceSaysWhyOnTheInitErrorScreen) {
  const struct {
    const char* what;
    const char* reason;
  } cases[] = {
      {"pulled out after F5", "Gerät fehlt: Adapter anstecken, dann neu versuchen"},
      {"in use by another program", "Belegt: erst das andere Programm am Port schließen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestPlatform p;
    DeviceLink adapter;
    PtyPair pty;
    adapter.plug(pty.slave_path);
    ComSettings com{{adapter.path.c_str(), "none", "none", "none"}};
    std::optional<platform::serial::TermiosLine> other;
    if (std::string_view(c.what).starts_with("in use")) other.emplace(adapter.path, p.clock);
    // The adapter goes between the port box, which saw it, and F1.
    bool pulled = false;
    const int source =
        p.clock.add_source({[&] { return other || pulled ? platform::kForever : int64_t{50'000}; },
                            [&](int64_t t) {
                              if (!other && !pulled && t >= 50'000) adapter.pull(), pulled = true;
                            }});
    co = '1';
    p.keys.at_ms(100, key::F1);
    p.keys.at_ms(200, {'x'});
    EXPECT_EQ(menu(p), screens::Result::redraw);
    p.clock.remove_source(source);
    EXPECT_TRUE(p.shows(3, 9, "Irgend etwas stimmt nicht bei der Initialisierung"));
    EXPECT_TRUE(p.shows(3, 11, "des COM-Port's -->Status: FF jetzt!"));
    EXPECT_TRUE(p.shows(3, 14, "Man muß abbrechen! WEITER MIT BELIEBIGER TASTE!"));
    EXPECT_TRUE(p.shows(3, 16, c.reason));
    EXPECT_EQ(p.fg(3, 16), 0);
    EXPECT_EQ(p.bg(3, 16), 7);
    EXPECT_EQ(p.keys.left(), 0u);
  }
}

// Ports that the user may not open, seen as an unprivileged user: the test runs itself
// again through setpriv with the port and the line it expects (as root, rights do not
// count; a user who is not root sees the refusal directly).
namespace {

void expect_init_error_line(const std::string& port, const std::string& reason) {
  TestPlatform p;
  ComSettings com{{port.c_str(), "none", "none", "none"}};
  co = '1';
  p.keys.type(key::F1);
  p.keys.type({'x'});
  EXPECT_EQ(menu(p), screens::Result::redraw);
  EXPECT_TRUE(p.shows(3, 11, "des COM-Port's -->Status: FF jetzt!"));
  EXPECT_TRUE(p.shows(3, 16, reason));
}

// For root the result comes from a second run of the test, which receives the port and the
// expected text through two environment variables.
void expect_as_unprivileged_user(const std::string& port, const std::string& reason) {
  if (getuid() != 0) return expect_init_error_line(port, reason);
  EXPECT_TRUE(
      passes_as_unprivileged_user({"TUERGONG_TEST_PORT=" + port, "TUERGONG_TEST_REASON=" + reason}))
      << "as an unprivileged user, " << port << " did not show: " << reason;
}

}  // namespace

TEST(GongMenu, APortTheUserMayNotOpenSaysWhyOnTheInitErrorScreen) {
  if (const char* port = std::getenv("TUERGONG_TEST_PORT"))
    return expect_init_error_line(port, std::getenv("TUERGONG_TEST_REASON"));
  {
    SCOPED_TRACE("no rights for anyone");
    PtyPair pty;
    ASSERT_EQ(chmod(pty.slave_path.c_str(), 0000), 0);
    expect_as_unprivileged_user(pty.slave_path,
                                "Kein Zugriff: Rechte des Geräts für den Benutzer freigeben");
  }
  {
    SCOPED_TRACE("rights for the device's group only");
    PtyPair pty;
    ASSERT_EQ(chmod(pty.slave_path.c_str(), 0060), 0);
    struct stat st {};
    ASSERT_EQ(stat(pty.slave_path.c_str(), &st), 0);
    const group* g = getgrgid(st.st_gid);
    ASSERT_NE(g, nullptr);
    expect_as_unprivileged_user(pty.slave_path, std::string("Kein Zugriff: in die Gruppe ") +
                                                    g->gr_name + " eintragen, neu anmelden");
  }
  if (getuid() == 0) {
    SCOPED_TRACE("taken exclusively by another program");
    TestPlatform p;
    PtyPair pty;
    ASSERT_EQ(chmod(pty.slave_path.c_str(), 0666), 0);
    const int other = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);  // takes it as
    ASSERT_EQ(ioctl(other, TIOCEXCL), 0);  // terminal programs do, without a lock

    expect_as_unprivileged_user(pty.slave_path,
                                "Belegt: erst das andere Programm am Port schließen");
    close(other);
  }
}
