// The texts of the transfer screen's message area (rows 18 to 25): the phases of an
// exchange and its results. Each set clears the area and writes its first text in
// yellow, the rest as each set says.
#pragma once

namespace gong {

void meldung_senden_speichern();
void meldung_senden_lesen();
void meldung_empfangen_vergleich();
void meldung_empfangen_lesen();
void meldung_alles_ok();
void meldung_fehler();
void meldung_uebernommen();
void meldung_unbrauchbar();                   // an answer the melody store cannot take
void meldung_geraetefehler(const char* was);  // the port failed during the exchange

}  // namespace gong
