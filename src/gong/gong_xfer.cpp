// The exchange: the phases of storing and of reading, the send and receive passes with
// the keyboard looked at in every turn, and the final wait.
#include "gong/gong_xfer.h"

#include <span>

#include "gong/gong_block.h"
#include "gong/gong_texts.h"
#include "gong/uart.h"
#include "model/store.h"
#include "platform/dos.h"

namespace gong {
using namespace dos;

namespace {

constexpr uint8_t kEsc = 27;
constexpr int kHellrot = 12, kHellgruen = 10;

// How a pass or a wait in it ended.
enum class Ende {
  fertig,   // the pass is complete
  voll,     // rxdat is full and the answer has not ended
  abbruch,  // ESC
  geraet,   // the port failed
};

// A key stops the exchange: ESC ends it, any other code beeps and the next is awaited.
bool taste_abbruch() {
  if (!kbhit()) return false;
  while (getch() != kEsc) refusal_beep();
  return true;
}

// One turn after another until `bereit` holds: the keyboard first, then the UART, then a
// blocking wait on the keyboard and on what `bereit` looks at (`warten`). A device that
// fails reads like a UART that is always ready, so its health is looked at right after
// its status.
template <typename Bereit, typename Warten>
Ende warte_bis(uint16_t adr, Bereit bereit, Warten warten) {
  while (true) {
    if (taste_abbruch()) return Ende::abbruch;
    const bool ja = bereit();
    if (uart_fault(adr) != nullptr) return Ende::geraet;
    if (ja) return Ende::fertig;
    warten();
  }
}

// A pass that ran to its end on a device that failed on the way carries no answer.
Ende geprueft(uint16_t adr, Ende e) {
  return (e == Ende::fertig || e == Ende::voll) && uart_fault(adr) != nullptr ? Ende::geraet : e;
}

void hexfeld(int farbe) {
  window(4, 12, 30, 12);
  textcolor(farbe);
  textbackground(0);
  clrscr();
}

void hexfeld_fertig() {
  hexfeld(kHellgruen);
  cputs("\r fertig");
}

// Sends txdat from entry 0 until the block's end: in store mode the byte after the first
// 0xFF, in read mode the byte 0xC0.
Ende sendegang(uint16_t adr, const Puffer& txdat, bool lesen) {
  bool ende = false;
  for (int index = 0; index < kPuffer; ++index) {
    const Ende e = warte_bis(
        adr, [adr] { return tx_ready(adr); }, [adr] { tx_wait(adr); });
    if (e != Ende::fertig) return e;
    const uint8_t byte = txdat[index];
    cprintf("%.2X ", byte);
    tx_put(adr, byte);
    if (lesen) {
      if (byte == kLeseanfrage) return Ende::fertig;
    } else {
      if (ende) return Ende::fertig;
      if (byte == kEnde) ende = true;
    }
  }
  return Ende::fertig;
}

// Receives into rxdat from `index` on until the byte after the first 0xFF, holding the
// gong with RTS off while a byte is taken; bytes that wait back to back are taken without
// raising RTS. Leaves `index` behind the last byte stored; never stores past rxdat.
Ende empfangsgang(uint16_t adr, Puffer& rxdat, int& index) {
  bool ende = false;
  while (true) {
    const Ende e = warte_bis(
        adr, [adr] { return rx_ready(adr); }, [adr] { rx_wait(adr); });
    if (e != Ende::fertig) return e;
    rts_off(adr);
    do {
      const uint8_t byte = rx_get(adr);
      rxdat[index++] = byte;
      cprintf("%.2X ", byte);
      if (ende) return Ende::fertig;  // RTS stays off
      if (byte == kEnde) ende = true;
      if (index == kPuffer) return Ende::voll;  // RTS stays off: the gong is held
    } while (rx_ready(adr));
    rts_on(adr);
  }
}

// Read key codes until ESC; every other code beeps.
uint8_t schlusswarten() {
  while (getch() != kEsc) refusal_beep();
  return 2;
}

// A pass that did not complete: ESC ends at once, a failed port is reported first.
uint8_t abgebrochen(uint16_t adr, Ende e) {
  if (e == Ende::geraet) {
    meldung_geraetefehler(uart_fault(adr));
    return schlusswarten();
  }
  return 2;
}

uint8_t speichern_und_pruefen(uint16_t adr) {
  Puffer txdat{}, rxdat{};
  meldung_senden_speichern();
  speicherblock(txdat);
  delay(200);
  hexfeld(kHellrot);
  if (const Ende e = geprueft(adr, sendegang(adr, txdat, false)); e != Ende::fertig)
    return abgebrochen(adr, e);

  meldung_empfangen_vergleich();
  rxdat[0] = kStart1;
  rxdat[1] = kStart2;
  rxdat[2] = kStart3;
  int index = 3;
  hexfeld(kHellgruen);
  const Ende e = geprueft(adr, empfangsgang(adr, rxdat, index));
  if (e == Ende::abbruch || e == Ende::geraet) return abgebrochen(adr, e);
  hexfeld_fertig();

  const auto antwort = std::span<const uint8_t>(rxdat).subspan(3, static_cast<size_t>(index - 3));
  if (e == Ende::fertig && brauchbar(antwort) && vergleich(rxdat, txdat)) {
    meldung_alles_ok();
  } else {
    meldung_fehler();
  }
  return schlusswarten();
}

uint8_t nur_lesen(uint16_t adr) {
  Puffer txdat{}, rxdat{};
  meldung_senden_lesen();
  leseanfrage(txdat);
  delay(200);
  hexfeld(kHellrot);
  if (const Ende e = geprueft(adr, sendegang(adr, txdat, true)); e != Ende::fertig)
    return abgebrochen(adr, e);

  meldung_empfangen_lesen();
  int index = 0;
  const auto alter_rest = model::rest;  // put back if the answer is not taken over
  model::rest = "aus dem Gong";
  hexfeld(kHellgruen);
  const Ende e = geprueft(adr, empfangsgang(adr, rxdat, index));
  if (e == Ende::abbruch) return 2;  // the source name stays, the melody is unchanged
  if (e == Ende::geraet) {
    model::rest = alter_rest;
    return abgebrochen(adr, e);
  }
  hexfeld_fertig();

  const auto antwort = std::span<const uint8_t>(rxdat).first(static_cast<size_t>(index));
  if (e == Ende::fertig && brauchbar(antwort)) {
    uebernahme(antwort);
    meldung_uebernommen();
  } else {
    model::rest = alter_rest;
    meldung_unbrauchbar();
  }
  return schlusswarten();
}

}  // namespace

uint8_t gong_xfer(uint16_t adr, int16_t bb) {
  return bb == 0 ? speichern_und_pruefen(adr) : nur_lesen(adr);
}

}  // namespace gong
