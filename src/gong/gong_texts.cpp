#include "gong/gong_texts.h"

#include <initializer_list>
#include <string_view>

#include "platform/dos.h"

namespace gong {
using namespace dos;

namespace {
constexpr int kGelb = 14, kRot = 4;

// Clears the area; the headline in yellow, then the further texts in `farbe`.
void meldung(std::string_view kopf, std::initializer_list<std::string_view> weitere,
             int farbe = kRot) {
  window(1, 18, 80, 25);
  textbackground(3);
  clrscr();
  textcolor(kGelb);
  cputs(kopf);
  textcolor(farbe);
  for (auto t : weitere) cputs(t);
}

constexpr std::string_view kHex1 =
    "\r\n                Man muß in dem schwarzen Fenster laufend HEX-Daten in";
constexpr std::string_view kHex2 = "\r\n                Bewegung sehen!";
constexpr std::string_view kHex3 =
    "\r\n                Wenn dies nicht der Fall sein sollte, stimmt etwas nicht!";
constexpr std::string_view kHex4 = "\r\n                Dann muß man Abbrechen mit ESC!";
constexpr std::string_view kLeer = "\r\n                ";
constexpr std::string_view kEsc =
    "\r\n                Man muß das Unter-Programm abbrechen mit ESC!";
}  // namespace

void meldung_senden_speichern() {
  meldung("  \r                SENDEN!",
          {"\r\n                Es werden Daten ausgesendet und im Gong abgespeichert.", kHex1,
           kHex2, kHex3, kHex4});
}

void meldung_senden_lesen() {
  meldung("  \r                SENDEN!",
          {"\r\n                Es werden Daten ausgesendet damit der Gong seine",
           "\r\n                Noten zurück sendet.", kHex1, kHex2, kHex3, kHex4});
}

void meldung_empfangen_vergleich() {
  meldung("  \r                EMPFANGEN!",
          {"\r\n                Es werden Daten empfangen zum Vergleichen.", kHex1, kHex2, kHex3,
           kHex4});
}

void meldung_empfangen_lesen() {
  meldung("  \r                EMPFANGEN!",
          {"\r\n                Es werden die abgespeicherten Noten aus dem Gong",
           "\r\n                empfangen.", kHex1, kHex2, kHex3, kHex4});
}

void meldung_alles_ok() {
  meldung("  \r                ES WURDE VERGLICHEN! ALLES OK!!!!!",
          {kLeer, "\r\n                Die gesendeten Noten wurden richtig abgespeichert und",
           "\r\n                sind mit den gesendeten identisch!", kLeer, kEsc});
}

void meldung_fehler() {
  meldung("  \r                ES WURDE VERGLICHEN! MINDESTENS EIN FEHLER!!!!",
          {kLeer, "\r\n                Die gesendeten Noten wurden nicht richtig empfangen.",
           "\r\n                Sie sind mit den gesendeten nicht identisch!", kLeer, kEsc});
}

void meldung_uebernommen() {
  // Here the first five texts are yellow and only the last one red.
  meldung("  \r                Es ist die Melodie vom Gong jetzt im Programm",
          {"\r\n                geladen!", kLeer, kLeer, kLeer}, kGelb);
  textcolor(kRot);
  cputs(kEsc);
}

void meldung_unbrauchbar() {
  meldung(
      "  \r                Der Gong hat eine unbrauchbare Melodie gesendet!",
      {kLeer, "\r\n                Die Melodie im Programm bleibt, wie sie war.",
       "\r\n                Bitte die Schalter am Gong prüfen und neu versuchen.", kLeer, kEsc});
}

void meldung_geraetefehler(const char* was) {
  meldung("  \r                FEHLER AM COM-PORT! DIE ÜBERTRAGUNG IST ABGEBROCHEN!",
          {kLeer, "\r\n                "});
  cputs(was);
  cputs("\r\n                Bitte Kabel und Schnittstelle prüfen.");
  cputs(kLeer);
  cputs(kEsc);
}

}  // namespace gong
