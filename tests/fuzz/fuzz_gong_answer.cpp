// Whatever a gong sends: the receive pass of both modes takes it from a UART that always
// has the next byte ready, never takes more than its buffer holds, and the melody store afterwards
// either holds a melody that keeps the store's invariants (read only, usable answer) or
// is exactly as it was. The first input byte chooses the mode, the rest is the answer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "gong/gong_xfer.h"
#include "model/store.h"
#include "platform/clock/virtual_clock.h"
#include "platform/keyboard/keyboard.h"
#include "platform/platform.h"
#include "platform/serial/port_bus.h"
#include "platform/sound/speaker.h"

namespace {

constexpr uint16_t kAdr = 0x3F8;

// Grants every byte; once a block or request has gone out, the answer waits in the
// receiver byte after byte.
struct Antwortgeber final : platform::serial::PortDevice {
  std::deque<uint8_t> antwort;
  bool angefragt = false;
  size_t genommen = 0;  // bytes the PC took from the receiver
  uint8_t read(int offset) override {
    const bool bereit = angefragt && !antwort.empty();
    if (offset == 5) return static_cast<uint8_t>(0x60 | (bereit ? 1 : 0));
    if (offset == 6) return 0x10;
    if (offset == 0 && bereit) {
      const uint8_t b = antwort.front();
      antwort.pop_front();
      ++genommen;
      return b;
    }
    return 0;
  }
  void write(int offset, uint8_t value) override {
    if (offset == 0 && (value == 0xC0 || value == 0x1F)) angefragt = true;
  }
  platform::serial::WaitHint wait_hint(platform::serial::Await) override { return {}; }
};

// No key during the exchange; ESC at the final wait.
struct NurEsc final : platform::Keyboard {
  bool key_waiting() override { return false; }
  uint8_t read_key() override { return 27; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  platform::VirtualClock clock;
  NurEsc keys;
  platform::SilentSpeaker speaker;
  platform::Installation installed(clock, keys, speaker);
  Antwortgeber gong;
  gong.antwort.assign(data + 1, data + size);
  platform::serial::attach(kAdr, gong);

  using namespace model;
  store_clear();
  melodie_reset();
  rest = "LIED.LID";
  const int16_t bb = data[0] & 1;
  try {
    gong::gong_xfer(kAdr, bb);
  } catch (const platform::NothingScheduled&) {
    // The answer ran out before its end: the pass waits for the gong, as it should.
  }
  platform::serial::detach(kAdr, &gong);

  // rxdat holds 550 bytes; store and check puts the answer from entry 3 on.
  if (gong.genommen > (bb == 1 ? 550u : 547u)) std::abort();

  const bool uebernommen =
      platform::sys().screen.row_text(18).find("Es ist die Melodie vom Gong") != std::string::npos;
  if (uebernommen) {
    if (zmax < 0 || zmax > kZmaxGrenze || z != zmax) std::abort();
    for (int i = 0; i <= zmax; ++i)
      if (no[i] > 36 || la[i] > 9) std::abort();
    if (no[zmax + 1] != 0xFF) std::abort();
  } else {
    if (zmax != 0 || z != 0 || no[0] != 19 || la[0] != 5 || r_ges != 16) std::abort();
  }
  return 0;
}
