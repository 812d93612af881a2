// Playback of the melody through the speaker, line by line, with the note window following.
#include "playback/anho.h"

#include <algorithm>
#include <cstdint>

#include "model/store.h"
#include "model/tables.h"
#include "platform/dos.h"
#include "platform/keyboard/keyboard.h"
#include "screens/editor_screen.h"

namespace playback {
using namespace dos;
namespace key = platform::key;
using namespace model;

namespace {

// The waits are 16-bit products handed on as unsigned milliseconds. A tempo of 1 to 255
// keeps every product below 65536; a foreign file may bring any 16-bit tempo, which is
// played as the nearest of these (0 and below as 1, above 255 as 255), so no wait wraps
// round and none lasts longer than 240 x 255 ms.
int16_t tempo_for_playback() { return std::clamp<int16_t>(r_ges, 1, 255); }

uint16_t wait_ms(int16_t product) { return static_cast<uint16_t>(product); }

// A melody from outside cannot run the play position past the line arrays.
bool last_line() { return z >= zmax || z >= kLineSlots - 1; }

void counters_and_window() {
  screens::nummer();
  screens::fenster();
}

}  // namespace

void anho() {
  const int16_t tempo = tempo_for_playback();
  zh1 = z;
  z = 0;
  while (true) {
    counters_and_window();
    const float abt = ton_hz(no[z]);
    const int16_t abz = static_cast<int16_t>(zeit_units(la[z]) * tempo);
    delay(wait_ms(static_cast<int16_t>(3 * tempo)));
    if (abt == 0.0f) {
      nosound();
      delay(wait_ms(abz));
    } else {
      sound(static_cast<unsigned>(abt));  // truncated toward zero to whole Hz
      delay(wait_ms(abz));
      nosound();
    }
    if (last_line()) {
      nosound();
      z = zh1;
      break;
    }
    if (kbhit() && getch() == key::Space) break;  // z stays on the line just played
    ++z;
  }
  counters_and_window();
  while (kbhit()) getch();
}

}  // namespace playback
