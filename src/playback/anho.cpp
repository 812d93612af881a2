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

// A line's two waits: the gap before its note, and the note.
struct Waits {
  uint16_t gap_ms, note_ms;
};
Waits waits_of(int16_t line, int16_t tempo) {
  return {wait_ms(static_cast<int16_t>(3 * tempo)),
          wait_ms(static_cast<int16_t>(zeit_units(la[line]) * tempo))};
}

unsigned hz_of(int16_t line) { return static_cast<unsigned>(ton_hz(no[line])); }

// The sound of the lines from `from` on, told to the speaker this far ahead of the moment
// they start: a sound device that holds a second or more then has the melody written ahead
// and wakes only when it asks for more. Told again at every line, as it moves on.
constexpr unsigned kAheadMs = 2500;

void announce_from(int16_t from, int16_t tempo) {
  unsigned t = 0;
  for (int16_t line = from; t < kAheadMs; ++line) {
    const Waits w = waits_of(line, tempo);
    t += w.gap_ms;
    expect_sound(t, hz_of(line));
    t += w.note_ms;
    if (hz_of(line) != 0) expect_sound(t, 0);
    if (line >= zmax || line >= kLineSlots - 1) break;
  }
}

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
    announce_from(z, tempo);
    const unsigned abt = hz_of(z);  // truncated toward zero to whole Hz
    const Waits w = waits_of(z, tempo);
    delay(w.gap_ms);
    if (abt == 0) {
      nosound();
      delay(w.note_ms);
    } else {
      sound(abt);
      delay(w.note_ms);
      nosound();
    }
    if (last_line()) {
      nosound();
      z = zh1;
      break;
    }
    if (kbhit() && getch() == key::Space) {
      drop_expected_sound();
      break;  // z stays on the line just played
    }
    ++z;
  }
  counters_and_window();
  while (kbhit()) getch();
}

}  // namespace playback
