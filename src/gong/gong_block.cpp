#include "gong/gong_block.h"

#include <algorithm>

#include "model/store.h"

namespace gong {
using namespace model;

namespace {
constexpr uint8_t kLaengenMaske = 0x1F;
constexpr uint8_t kHoechsteNote = 36;
constexpr uint8_t kHoechsteLaenge = 9;
}  // namespace

void speicherblock(Puffer& txdat) {
  // The store never holds more than kZmaxGrenze; the guard keeps the end-marker slot inside
  // the arrays even if some writer broke that rule.
  const int letzte = std::clamp<int>(zmax, 0, kZmaxGrenze);
  txdat[0] = kStart1;
  txdat[1] = kStart2;
  txdat[2] = kStart3;
  txdat[3] = static_cast<uint8_t>(r_ges & 0xFF);
  no[letzte + 1] = kEnde;
  la[letzte + 1] = kEnde;
  int index = 4;
  for (int i = 0; i <= letzte + 1; ++i) {
    txdat[index++] = no[i];
    txdat[index++] = la[i] & kLaengenMaske;
    if (no[i] == kEnde) break;
  }
}

void leseanfrage(Puffer& txdat) {
  txdat[0] = kStart1;
  txdat[1] = kStart2;
  txdat[2] = kStart3;
  txdat[3] = kLeseanfrage;
}

bool vergleich(const Puffer& rxdat, const Puffer& txdat) {
  bool ende = false;
  for (int index = 0; index < kPuffer; ++index) {
    if (rxdat[index] != txdat[index]) return false;
    if (ende) return true;
    if (rxdat[index] == kEnde) ende = true;
  }
  return false;  // no end within the buffers: nothing that was sent
}

bool brauchbar(std::span<const uint8_t> antwort) {
  const size_t anzahl = antwort.size();
  if (anzahl < 2 || !valid_tempo(antwort[0])) return false;
  // Line i has its note at 1 + 2i and its length at 2 + 2i; the end marker stands in the
  // note position of slot i, which must be a slot of the store behind at least one line.
  for (size_t i = 0;; ++i) {
    const size_t note_pos = 1 + 2 * i, laenge_pos = 2 + 2 * i;
    if (laenge_pos >= anzahl) return false;  // the answer ends inside a line
    if (antwort[note_pos] == kEnde) {
      return i >= 1 && i <= static_cast<size_t>(kZmaxGrenze) + 1 && laenge_pos + 1 == anzahl;
    }
    if (antwort[note_pos] > kHoechsteNote) return false;
    if (antwort[laenge_pos] == kEnde) return false;  // first 0xFF in a length position
    if ((antwort[laenge_pos] & kLaengenMaske) > kHoechsteLaenge) return false;
  }
}

void uebernahme(std::span<const uint8_t> antwort) {
  r_ges = antwort[0];
  for (size_t i = 0; i < static_cast<size_t>(kZeilenPlatz) && 2 + 2 * i < antwort.size(); ++i) {
    no[i] = antwort[1 + 2 * i];
    la[i] = antwort[2 + 2 * i] & kLaengenMaske;
    if (no[i] == kEnde) {
      zmax = static_cast<int16_t>(i - 1);
      z = zmax;
      return;
    }
  }
}

}  // namespace gong
