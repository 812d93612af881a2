// The door gong for the browser journey's serial adapter double: the emulator's engine
// compiled to WebAssembly, driven by the double (serial_double.js) on the page's clock.
#include <emscripten.h>

#include "emulator/door_gong.h"

namespace {
gong_emu::DoorGong& gong() {
  static gong_emu::DoorGong g;
  return g;
}
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void gong_on_byte(int byte, double t_us) {
  gong().on_byte(static_cast<uint8_t>(byte), static_cast<int64_t>(t_us));
}
EMSCRIPTEN_KEEPALIVE int gong_cts(double t_us) {
  return gong().cts_for_pc(static_cast<int64_t>(t_us)) ? 1 : 0;
}
// The byte the gong starts now, or -1.
EMSCRIPTEN_KEEPALIVE int gong_next_byte(double t_us, int pc_rts_on) {
  const auto b = gong().next_byte(static_cast<int64_t>(t_us), pc_rts_on != 0);
  return b ? *b : -1;
}
// The next moment the gong's CTS or output changes by itself; -1 for none.
EMSCRIPTEN_KEEPALIVE double gong_next_event(double t_us) {
  const int64_t t = gong().next_event_us(static_cast<int64_t>(t_us));
  return t == gong_emu::kNever ? -1.0 : static_cast<double>(t);
}
EMSCRIPTEN_KEEPALIVE int gong_blocks_stored() { return gong().blocks_stored(); }
// How long the gong holds CTS off after each byte it receives.
EMSCRIPTEN_KEEPALIVE double gong_byte_busy_us() {
  return static_cast<double>(gong().config().byte_busy_us);
}
// Lines of the melody in the slot the switches choose.
EMSCRIPTEN_KEEPALIVE int gong_slot_lines() {
  return static_cast<int>(gong().slot(gong().slot_index()).lines.size());
}
}
