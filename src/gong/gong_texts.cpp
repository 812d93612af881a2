#include "gong/gong_texts.h"

#include <initializer_list>
#include <string_view>

#include "platform/dos.h"

namespace gong {
using namespace dos;

namespace {

// Clears the area; the headline in yellow, then the further texts in `colour`.
void message(std::string_view headline, std::initializer_list<std::string_view> further,
             int colour = kRed) {
  window(1, 18, 80, 25);
  textbackground(kCyan);
  clrscr();
  textcolor(kYellow);
  cputs(headline);
  textcolor(colour);
  for (auto t : further) cputs(t);
}

constexpr std::string_view kHex1 =
    "\r\n                Man muß in dem schwarzen Fenster laufend HEX-Daten in";
constexpr std::string_view kHex2 = "\r\n                Bewegung sehen!";
constexpr std::string_view kHex3 =
    "\r\n                Wenn dies nicht der Fall sein sollte, stimmt etwas nicht!";
constexpr std::string_view kHex4 = "\r\n                Dann muß man Abbrechen mit ESC!";
constexpr std::string_view kBlank = "\r\n                ";
constexpr std::string_view kEscHint =
    "\r\n                Man muß das Unter-Programm abbrechen mit ESC!";
}  // namespace

void message_send_store() {
  message("  \r                SENDEN!",
          {"\r\n                Es werden Daten ausgesendet und im Gong abgespeichert.", kHex1,
           kHex2, kHex3, kHex4});
}

void message_send_read() {
  message("  \r                SENDEN!",
          {"\r\n                Es werden Daten ausgesendet damit der Gong seine",
           "\r\n                Noten zurück sendet.", kHex1, kHex2, kHex3, kHex4});
}

void message_receive_compare() {
  message("  \r                EMPFANGEN!",
          {"\r\n                Es werden Daten empfangen zum Vergleichen.", kHex1, kHex2, kHex3,
           kHex4});
}

void message_receive_read() {
  message("  \r                EMPFANGEN!",
          {"\r\n                Es werden die abgespeicherten Noten aus dem Gong",
           "\r\n                empfangen.", kHex1, kHex2, kHex3, kHex4});
}

void message_all_ok() {
  message("  \r                ES WURDE VERGLICHEN! ALLES OK!!!!!",
          {kBlank, "\r\n                Die gesendeten Noten wurden richtig abgespeichert und",
           "\r\n                sind mit den gesendeten identisch!", kBlank, kEscHint});
}

void message_mismatch() {
  message("  \r                ES WURDE VERGLICHEN! MINDESTENS EIN FEHLER!!!!",
          {kBlank, "\r\n                Die gesendeten Noten wurden nicht richtig empfangen.",
           "\r\n                Sie sind mit den gesendeten nicht identisch!", kBlank, kEscHint});
}

void message_taken_over() {
  // Here the first five texts are yellow and only the last one red.
  message("  \r                Es ist die Melodie vom Gong jetzt im Programm",
          {"\r\n                geladen!", kBlank, kBlank, kBlank}, kYellow);
  textcolor(kRed);
  cputs(kEscHint);
}

void message_unusable() {
  message("  \r                Der Gong hat eine unbrauchbare Melodie gesendet!",
          {kBlank, "\r\n                Die Melodie im Programm bleibt, wie sie war.",
           "\r\n                Bitte die Schalter am Gong prüfen und neu versuchen.", kBlank,
           kEscHint});
}

void message_device_failed(const char* what) {
  message("  \r                FEHLER AM COM-PORT! DIE ÜBERTRAGUNG IST ABGEBROCHEN!", {kBlank});
  // The reason (up to 78 columns with the device's path) from column 17, broken at the
  // last blank that leaves each part within the 64 columns there.
  constexpr size_t kWidth = 64;
  std::string_view rest = what;
  while (!rest.empty()) {
    std::string_view part = rest;
    size_t columns = 0, cut = std::string_view::npos;
    for (size_t i = 0; i < rest.size(); ++i) {
      if ((static_cast<unsigned char>(rest[i]) & 0xC0) == 0x80) continue;  // UTF-8 continuation
      if (columns == kWidth) {
        part = rest.substr(0, cut == std::string_view::npos ? i : cut);
        break;
      }
      if (rest[i] == ' ') cut = i;
      ++columns;
    }
    cputs("\r\n                ");
    cputs(part);
    rest.remove_prefix(part.size());
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  cputs("\r\n                Bitte Kabel und Schnittstelle prüfen.");
  cputs(kBlank);
  cputs(kEscHint);
}

}  // namespace gong
