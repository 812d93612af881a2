// The transfer screen of F5: what the transfer does, the chosen COM port, its choice with
// the arrow keys, and the start of one of the two exchanges.
#include "gong/gong_menu.h"

#include "gong/gong_xfer.h"
#include "gong/uart.h"
#include "model/store.h"
#include "platform/clock/clock.h"
#include "platform/dos.h"
#include "platform/keyboard/keyboard.h"
#include "platform/serial/com_ports.h"

namespace gong {
using namespace dos;
using model::co;
using screens::Result;
namespace scan = platform::scan;
namespace key = platform::key;

namespace {

constexpr uint8_t kCom1 = '1', kCom4 = '4';

void menu_panel() {
  textbackground(kLightGray);
  window(1, 7, 80, 16);
  clrscr();
  textcolor(kYellow);
  cputs("\r\n                                         F1");
  textcolor(kBlack);
  cputs(" -Melodie in den Türgong");
  cputs("\r\n                                             abspeichern und Kontrolle");
  cputs("\r\n                                             lesen.");
  cputs("\r\n   Anzeigenfeld für empfangene ");
  textcolor(kYellow);
  cputs("\r\n                                         F2");
  textcolor(kBlack);
  cputs(" -Melodie aus dem Gong nur lesen");
  cputs("\r\n   und gesendete Daten (Noten)               und ins Prg. übernehmen");
  cputs("\r\n                                             ");
  textcolor(kYellow);
  cputs("\r\n                                        ESC");
  textcolor(kBlack);
  cputs(" -Unterprogramm abbrechen");
}

void hex_field_clear() {
  textbackground(kBlack);
  window(4, 12, 30, 12);
  clrscr();
}

void info_line() {
  textcolor(kLightRed);
  textbackground(kCyan);
  window(1, 17, 80, 17);
  clrscr();
  cputs("\r                         HIER STEHT DIE AKTUELLE INFO");
}

void message_area() {
  textbackground(kCyan);
  window(1, 18, 80, 25);
  clrscr();
  textcolor(kRed);
  cputs("  \r                Die Datenübertragung funktioniert auch mit dem");
  cputs("\r\n                Betriebssystem WINDOWS.\r\n");
  cputs("\r\n                Bei einem PC mit normalem MS-DOS-Betreibssystem");
  cputs("\r\n                geht natürlich alles exakter!");
}

void info_box() {
  textbackground(kCyan);
  window(40, 1, 80, 6);
  clrscr();
  textcolor(kLightRed);
  cputs("  \r               INFO");
  textcolor(kRed);
  cputs("\r\n Zuerst COM-Port-Nummer einstellen, dann");
  cputs("\r\n NULL-MODEM-KABEL am Port und Türgong");
  cputs("\r\n anstecken. Die Schalter am Gong müssen");
  cputs("\r\n richtig eingestellt sein.");
}

// The chosen port, whether the PC has it, and the arrow keys; sets adr and aa.
void port_box(uint16_t& adr, bool& aa) {
  adr = com_adr(co);
  platform::serial::show_port(co - '0');
  textbackground(kYellow);  // shows as brown: backgrounds keep their low three bits
  window(1, 1, 39, 6);
  clrscr();
  textcolor(kBlack);
  cputs("\r\n COM-Port-Nummer: ");
  textcolor(kWhite);
  cprintf("%c", co);
  textcolor(kBlack);
  cputs(" ist eingestellt.");
  textcolor(kLightRed);
  if (adr == 0) {
    cputs("\r\n Dieser COM-Port existiert NICHT auf");
    cputs("\r\n Ihrem Computer!");
  } else {
    cputs("\r\n ");
    cputs("\r\n ");
  }
  textcolor(kYellow);
  cprintf("\r\n %c %c", 25, 24);
  textcolor(kBlack);
  cputs(" -ändern der COM-Port-Nummer");
  aa = adr != 0;
}

// Sets the UART up and runs the exchange, or shows why the port cannot be used.
Result start_transfer(uint16_t adr, Mode bb) {
  platform::serial::note_transfer_started();
  const uint8_t status = com_init(adr);
  if (status != kInitOk) {
    init_error_screen(status, uart_fault(adr));
    return Result::redraw;
  }
  return gong_xfer(adr, bb);
}

}  // namespace

Result gong_menu() {
  platform::serial::rescan_com_ports();  // an adapter plugged in or pulled out is seen at once
  // A port is held (locked against other programs) only while this screen uses it.
  struct PortsReleased {
    ~PortsReleased() {
      platform::serial::show_port(0);
      platform::serial::release_com_devices();
    }
  } released;
  const platform::TimeCritical exchange;  // nothing else runs in its waits (the page's uploads)
  menu_panel();
  hex_field_clear();
  info_line();
  message_area();
  info_box();
  uint16_t adr = 0;
  bool aa = false;
  port_box(adr, aa);
  while (true) {
    const uint8_t code = getch();
    if (code == key::Esc) return Result::redraw;
    if (code == 0) {
      const uint8_t scan_code = getch();
      if (scan_code == scan::Up) {
        if (++co > kCom4) co = kCom4;
        port_box(adr, aa);
        continue;
      }
      if (scan_code == scan::Down) {
        if (--co < kCom1) co = kCom1;
        port_box(adr, aa);
        continue;
      }
      if ((scan_code == scan::F1 || scan_code == scan::F2) && aa)
        return start_transfer(adr, scan_code == scan::F1 ? Mode::store_and_check : Mode::read);
    }
    refusal_beep();
  }
}

}  // namespace gong
