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
struct Answerer final : platform::serial::PortDevice {
  std::deque<uint8_t> answer;
  bool asked = false;
  size_t taken = 0;  // bytes the PC took from the receiver
  uint8_t read(int offset) override {
    const bool ready = asked && !answer.empty();
    if (offset == 5) return static_cast<uint8_t>(0x60 | (ready ? 1 : 0));
    if (offset == 6) return 0x10;
    if (offset == 0 && ready) {
      const uint8_t b = answer.front();
      answer.pop_front();
      ++taken;
      return b;
    }
    return 0;
  }
  void write(int offset, uint8_t value) override {
    if (offset == 0 && (value == 0xC0 || value == 0x1F)) asked = true;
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
  Answerer gong;
  gong.answer.assign(data + 1, data + size);
  platform::serial::attach(kAdr, gong);

  using namespace model;
  store_clear();
  melody_reset();
  rest = "LIED.LID";
  const auto bb = (data[0] & 1) ? gong::Mode::read : gong::Mode::store_and_check;
  try {
    gong::gong_xfer(kAdr, bb);
  } catch (const platform::NothingScheduled&) {
    // The answer ran out before its end: the pass waits for the gong, as it should.
  }
  platform::serial::detach(kAdr, &gong);

  // rxdat holds 550 bytes; store and check puts the answer from entry 3 on.
  if (gong.taken > (bb == gong::Mode::read ? 550u : 547u)) std::abort();

  const bool taken_over =
      platform::sys().screen.row_text(18).find("Es ist die Melodie vom Gong") != std::string::npos;
  if (taken_over) {
    if (zmax < 0 || zmax > kZmaxLimit || z != zmax) std::abort();
    for (int i = 0; i <= zmax; ++i)
      if (no[i] > 36 || la[i] > 9) std::abort();
    if (no[zmax + 1] != 0xFF) std::abort();
  } else {
    if (zmax != 0 || z != 0 || no[0] != 19 || la[0] != 5 || r_ges != 16) std::abort();
  }
  return 0;
}
