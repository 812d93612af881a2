// The transfer screen of F5: what the transfer does, the chosen COM port, its choice with
// the arrow keys, and the start of one of the two exchanges.
#include "gong/gong_menu.h"

#include "gong/gong_xfer.h"
#include "gong/uart.h"
#include "model/store.h"
#include "platform/dos.h"
#include "platform/keyboard/keyboard.h"

namespace gong {
using namespace dos;
using model::co;
namespace scan = platform::scan;

namespace {

constexpr int kSchwarz = 0, kRot = 4, kHellgrau = 7, kHellrot = 12, kGelb = 14, kWeiss = 15;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kCom1 = '1', kCom4 = '4';

void menuefeld() {
  textbackground(kHellgrau);
  window(1, 7, 80, 16);
  clrscr();
  textcolor(kGelb);
  cputs("\r\n                                         F1");
  textcolor(kSchwarz);
  cputs(" -Melodie in den Türgong");
  cputs("\r\n                                             abspeichern und Kontrolle");
  cputs("\r\n                                             lesen.");
  cputs("\r\n   Anzeigenfeld für empfangene ");
  textcolor(kGelb);
  cputs("\r\n                                         F2");
  textcolor(kSchwarz);
  cputs(" -Melodie aus dem Gong nur lesen");
  cputs("\r\n   und gesendete Daten (Noten)               und ins Prg. übernehmen");
  cputs("\r\n                                             ");
  textcolor(kGelb);
  cputs("\r\n                                        ESC");
  textcolor(kSchwarz);
  cputs(" -Unterprogramm abbrechen");
}

void hexfeld_leer() {
  textbackground(kSchwarz);
  window(4, 12, 30, 12);
  clrscr();
}

void infozeile() {
  textcolor(kHellrot);
  textbackground(3);
  window(1, 17, 80, 17);
  clrscr();
  cputs("\r                         HIER STEHT DIE AKTUELLE INFO");
}

void meldefeld() {
  textbackground(3);
  window(1, 18, 80, 25);
  clrscr();
  textcolor(kRot);
  cputs("  \r                Die Datenübertragung funktioniert auch mit dem");
  cputs("\r\n                Betriebssystem WINDOWS.\r\n");
  cputs("\r\n                Bei einem PC mit normalem MS-DOS-Betreibssystem");
  cputs("\r\n                geht natürlich alles exakter!");
}

void infokasten() {
  textbackground(3);
  window(40, 1, 80, 6);
  clrscr();
  textcolor(kHellrot);
  cputs("  \r               INFO");
  textcolor(kRot);
  cputs("\r\n Zuerst COM-Port-Nummer einstellen, dann");
  cputs("\r\n NULL-MODEM-KABEL am Port und Türgong");
  cputs("\r\n anstecken. Die Schalter am Gong müssen");
  cputs("\r\n richtig eingestellt sein.");
}

// The chosen port, whether the PC has it, and the arrow keys; sets adr and aa.
void portkasten(uint16_t& adr, bool& aa) {
  adr = com_adr(co);
  textbackground(kGelb);  // shows as brown: backgrounds keep their low three bits
  window(1, 1, 39, 6);
  clrscr();
  textcolor(kSchwarz);
  cputs("\r\n COM-Port-Nummer: ");
  textcolor(kWeiss);
  cprintf("%c", co);
  textcolor(kSchwarz);
  cputs(" ist eingestellt.");
  textcolor(kHellrot);
  if (adr == 0) {
    cputs("\r\n Dieser COM-Port existiert NICHT auf");
    cputs("\r\n Ihrem Computer!");
  } else {
    cputs("\r\n ");
    cputs("\r\n ");
  }
  textcolor(kGelb);
  cprintf("\r\n %c %c", 25, 24);
  textcolor(kSchwarz);
  cputs(" -ändern der COM-Port-Nummer");
  aa = adr != 0;
}

// Sets the UART up and runs the exchange, or shows why the port cannot be used.
uint8_t uebertragung(uint16_t adr, int16_t bb) {
  const uint8_t status = com_init(adr);
  if (status != kInitOk) {
    init_fehler(status);
    return 2;
  }
  return gong_xfer(adr, bb);
}

}  // namespace

uint8_t gong_menu() {
  menuefeld();
  hexfeld_leer();
  infozeile();
  meldefeld();
  infokasten();
  uint16_t adr = 0;
  bool aa = false;
  portkasten(adr, aa);
  while (true) {
    const uint8_t code = getch();
    if (code == kEsc) return 2;
    if (code == 0) {
      const uint8_t taste = getch();
      if (taste == scan::Up) {
        if (++co > kCom4) co = kCom4;
        portkasten(adr, aa);
        continue;
      }
      if (taste == scan::Down) {
        if (--co < kCom1) co = kCom1;
        portkasten(adr, aa);
        continue;
      }
      if ((taste == scan::F1 || taste == scan::F2) && aa)
        return uebertragung(adr, taste == scan::F1 ? 0 : 1);
    }
    refusal_beep();
  }
}

}  // namespace gong
