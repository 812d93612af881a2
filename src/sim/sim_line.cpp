#include "sim/sim_line.h"

#include <algorithm>

namespace sim {

using platform::serial::char_time_us;
namespace line_error = platform::serial::line_error;

SimLine::SimLine(Clock& clock, gong_emu::Config config)
    : clock_(clock), gong_(std::move(config)), now_us_(clock.now_us()) {
  source_id_ = clock_.add_source({
      [this] { return next_event_us(); },
      [this](int64_t t) { advance_to(t); },
  });
}

SimLine::~SimLine() { clock_.remove_source(source_id_); }

int64_t SimLine::next_event_us() const {
  int64_t next = gong_.next_event_us(now_us_);
  if (pc_shift_) next = std::min(next, pc_shift_->done_us);
  if (gong_shift_) next = std::min(next, gong_shift_->done_us);
  return next == gong_emu::kNever ? kForever : next;
}

void SimLine::advance_to(int64_t t_us) {
  while (true) {
    const int64_t next = next_event_us();
    if (next > t_us) break;
    now_us_ = next;
    ++events_;
    if (pc_shift_ && pc_shift_->done_us == next) pc_byte_done(next);
    if (gong_shift_ && gong_shift_->done_us == next) gong_byte_done();
    start_gong_byte(next);
  }
  if (t_us > now_us_) now_us_ = t_us;
  start_gong_byte(now_us_);
}

void SimLine::sync() { advance_to(clock_.now_us()); }

void SimLine::pc_byte_done(int64_t t_us) {
  const uint8_t byte = pc_shift_->byte;
  pc_shift_.reset();
  if (rates_match()) gong_.on_byte(byte, t_us);
  if (holding_) {
    pc_shift_ = OnWire{*holding_, t_us + char_time_us(divisor_, format_)};
    holding_.reset();
  }
}

void SimLine::gong_byte_done() {
  const uint8_t byte = gong_shift_->byte;
  gong_shift_.reset();
  if (rbr_) errors_ |= line_error::overrun;  // the earlier byte is lost
  if (rates_match()) {
    rbr_ = byte;
  } else {
    rbr_ = 0x00;
    errors_ |= line_error::framing;
  }
}

// The gong looks at its CTS input (the PC's RTS) before it starts each byte.
void SimLine::start_gong_byte(int64_t t_us) {
  if (gong_shift_) return;
  if (auto b = gong_.next_byte(t_us, pc_rts()))
    gong_shift_ = OnWire{*b, t_us + char_time_us(kGongDivisor, kGongFormat)};
}

void SimLine::set_line(uint16_t divisor, uint8_t format) {
  sync();
  divisor_ = divisor;
  format_ = format;
}

void SimLine::set_modem_control(uint8_t mcr) {
  sync();
  mcr_ = mcr;
  start_gong_byte(now_us_);
}

uint8_t SimLine::modem_lines() {
  sync();
  // The gong's RTS is the PC's CTS; the gong is powered, so its DTR shows as DSR and DCD.
  return static_cast<uint8_t>((gong_.cts_for_pc(now_us_) ? modem::cts : 0) | modem::dsr |
                              modem::dcd);
}

bool SimLine::rx_ready() {
  sync();
  return rbr_.has_value();
}

uint8_t SimLine::rx_take() {
  sync();
  const uint8_t b = rbr_.value_or(0);
  rbr_.reset();
  return b;
}

uint8_t SimLine::take_errors() {
  sync();
  const uint8_t e = errors_;
  errors_ = 0;
  return e;
}

bool SimLine::tx_holding_empty() {
  sync();
  return !holding_;
}

bool SimLine::tx_empty() {
  sync();
  return !holding_ && !pc_shift_;
}

void SimLine::tx_put(uint8_t byte) {
  sync();
  if (!pc_shift_) {
    pc_shift_ = OnWire{byte, now_us_ + char_time_us(divisor_, format_)};
  } else {
    holding_ = byte;  // a byte still in the holding register is overwritten
  }
}

// A wait may last until the next event only if nothing happened since the last wait:
// the program's look at the registers in between spans several moments, so an event in
// it may have come after the program saw the register it changed. Then it looks again.
WaitHint SimLine::wait_hint(Await) {
  sync();
  if (events_ != events_at_last_wait_) {
    events_at_last_wait_ = events_;
    return WaitHint{-1, 0, now_us_};
  }
  return WaitHint{-1, 0, next_event_us()};
}

}  // namespace sim
