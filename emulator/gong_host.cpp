/*
 * Couples the gong engine to a serial line: step moves whatever can move now, and serve repeats it
 * until nothing does, then sleeps until the line or the gong has a reason to wake.
 */
#include "emulator/gong_host.h"

#include <algorithm>

namespace gong_emu {

using platform::serial::kDivisor300Baud;
using platform::serial::kFormat8N1;
namespace modem = platform::serial::modem;
using platform::serial::Await;

GongHost::GongHost(SerialLine& line, DoorGong& gong, Clock& clock)
    : line_(line), gong_(gong), clock_(clock) {
  line_.set_line(kDivisor300Baud, kFormat8N1);
}

bool GongHost::step() {
  const int64_t now = clock_.now_us();
  bool moved = false;
  while (line_.rx_ready()) {
    gong_.on_byte(line_.rx_take(), now);
    moved = true;
  }
  // Asked after the received bytes were passed on, since each of them withdraws the grant for
  // byte_busy_us.
  const bool grant = gong_.cts_for_pc(now);
  if (grant != grant_shown_ || first_) {
    line_.set_modem_control(static_cast<uint8_t>(modem::dtr_out | (grant ? modem::rts_out : 0)));
    grant_shown_ = grant;
    first_ = false;
    moved = true;
  }
  // Waiting for both to be empty puts one byte at a time on the line, so the PC's RTS is looked at
  // before every byte.
  if (line_.tx_holding_empty() && line_.tx_empty()) {
    const bool pc_rts = (line_.modem_lines() & modem::cts) != 0;
    if (auto b = gong_.next_byte(now, pc_rts)) {
      line_.tx_put(*b);
      moved = true;
    }
  }
  return moved;
}

WaitHint GongHost::wait_hint() {
  WaitHint h = line_.wait_hint(Await::any);
  const int64_t gong_next = gong_.next_event_us(clock_.now_us());
  if (gong_next != kNever) h.deadline_us = std::min(h.deadline_us, gong_next);
  return h;
}

void GongHost::serve(const std::function<bool()>& stop) {
  while (!stop() && !line_.fault()) {
    if (step()) continue;
    const WaitHint h = wait_hint();
    pollfd fds[1] = {{h.fd, h.events, 0}};
    clock_.wait(h.deadline_us, h.fd >= 0 ? std::span<pollfd>(fds) : std::span<pollfd>());
  }
}

}  // namespace gong_emu
