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

// The sound of the lines to come, told to the speaker this far ahead of the moment they
// start: a sound device that holds seconds (a sound server: what it holds, and what its
// sink has read of it) then has the melody written ahead and wakes only when it asks for
// more. Each line is told once, as the play reaches that far.
constexpr unsigned kAheadMs = 4500;

class Announcer {
 public:
  explicit Announcer(int16_t tempo) : tempo_(tempo) {}
  // Line `line` starts now (the first, or the one after the last call's).
  void line_starts(int16_t line) {
    for (; current_ < line; ++current_) next_ms_ -= line_ms(current_);
    for (; next_ms_ < kAheadMs && !told_all_; ++next_) {
      const Waits w = waits_of(next_, tempo_);
      expect_sound(next_ms_ + w.gap_ms, hz_of(next_));
      if (hz_of(next_) != 0) expect_sound(next_ms_ + w.gap_ms + w.note_ms, 0);
      next_ms_ += w.gap_ms + w.note_ms;
      told_all_ = next_ >= zmax || next_ >= kLineSlots - 1;
    }
  }

 private:
  unsigned line_ms(int16_t line) const {
    const Waits w = waits_of(line, tempo_);
    return unsigned{w.gap_ms} + w.note_ms;
  }
  int16_t tempo_;
  int16_t current_ = 0;   // the line that starts at 0 ms
  int16_t next_ = 0;      // the first line not yet told
  unsigned next_ms_ = 0;  // when it starts
  bool told_all_ = false;
};

bool told_and_standing(const Waits& w, unsigned hz) {
  if (hz == 0) return sound_plays_as_announced(w.gap_ms, 0);
  return w.note_ms > 0 && sound_plays_as_announced(w.gap_ms, hz) &&
         sound_plays_as_announced(w.gap_ms + w.note_ms, 0);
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
  Announcer announcer(tempo);
  while (true) {
    counters_and_window();
    announcer.line_starts(z);
    const unsigned abt = hz_of(z);  // truncated toward zero to whole Hz
    const Waits w = waits_of(z, tempo);
    // Where the speaker plays the line's changes as they were told, the line takes one
    // wake-up instead of one at each. (A tone of no length has its end at its start,
    // which cannot be told apart: it is asked for.)
    if (told_and_standing(w, abt)) {
      delay(w.gap_ms + w.note_ms);
    } else {
      delay(w.gap_ms);
      if (abt == 0) {
        nosound();
        delay(w.note_ms);
      } else {
        sound(abt);
        delay(w.note_ms);
        nosound();
      }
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
