#include "platform/serial/uart_8250.h"

namespace platform::serial {
namespace {
constexpr uint8_t kDeadBus = 0xFF;      // a failed device reads like a missing one
constexpr uint8_t kNoInterrupt = 0x01;  // interrupt identification: none pending
constexpr uint8_t kMcrBits = 0x1F;
}  // namespace

int64_t char_time_us(uint16_t divisor, uint8_t format) {
  const int64_t div = divisor == 0 ? 65536 : divisor;
  const int word_bits = 5 + (format & 0x03);
  const int parity_bits = (format & 0x08) ? 1 : 0;
  // Stop bits in halves: 1, or 2 (1.5 with five data bits).
  const int stop_halves = (format & 0x04) ? (word_bits == 5 ? 3 : 4) : 2;
  const int64_t halves = 2 * (1 + word_bits + parity_bits) + stop_halves;
  const int64_t num = halves * 1'000'000 * div;
  const int64_t den = 2 * static_cast<int64_t>(kUartClockBaud);
  return (num + den - 1) / den;
}

Uart8250::Uart8250(std::unique_ptr<SerialLine> line) : line_(std::move(line)) {}

uint8_t Uart8250::read(int offset) {
  if (offset != reg::lcr) settle();
  if (line_->fault()) return kDeadBus;
  const bool dlab = (lcr_ & kDlab) != 0;
  switch (offset) {
    case reg::data:
      if (dlab) return dll_;
      if (line_->rx_ready()) rbr_ = line_->rx_take();
      return rbr_;
    case reg::ier:
      return dlab ? dlm_ : ier_;
    case reg::iir_fcr:
      return kNoInterrupt;
    case reg::lcr:
      return lcr_;
    case reg::mcr:
      return mcr_;
    case reg::lsr:
      return line_status();
    case reg::msr:
      return modem_status();
    default:
      return scr_;
  }
}

void Uart8250::write(int offset, uint8_t value) {
  if (offset == reg::lcr && (value & kDlab)) {
    line_->restart();
    applied_ = false;  // a set-up begins: the device, perhaps opened anew, takes it whole
  }
  if (offset != reg::lcr) settle();
  if (line_->fault()) return;
  const bool dlab = (lcr_ & kDlab) != 0;
  switch (offset) {
    case reg::data:
      if (dlab)
        dll_ = value;
      else
        line_->tx_put(value);
      return;
    case reg::ier:
      if (dlab)
        dlm_ = value;
      else
        ier_ = value & 0x0F;
      return;
    case reg::iir_fcr:
      return;  // no FIFO in an 8250
    case reg::lcr:
      lcr_ = value;
      if (!(value & kDlab)) pending_ = true;
      return;
    case reg::mcr:
      mcr_ = value & kMcrBits;
      line_->set_modem_control(mcr_);
      return;
    case reg::scr:
      scr_ = value;
      return;
    default:
      return;  // line and modem status are read-only
  }
}

// The line takes the divisor and format once the divisor latch is closed and the program
// goes on to another register: a set-up that closes the latch with 0x00 and then writes
// the format 0x03 gives the device 8N1 only, never an intermediate 5-bit format.
void Uart8250::settle() {
  if (!pending_ || (lcr_ & kDlab)) return;
  pending_ = false;
  apply_line_settings();
}

void Uart8250::apply_line_settings() {
  const uint16_t divisor = static_cast<uint16_t>(dll_ | (dlm_ << 8));
  const uint8_t format = lcr_ & 0x7F;
  if (applied_ && divisor == applied_divisor_ && format == applied_format_) return;
  line_->set_line(divisor, format);
  applied_ = true;
  applied_divisor_ = divisor;
  applied_format_ = format;
}

uint8_t Uart8250::line_status() {
  errors_ |= line_->take_errors();
  uint8_t v = errors_;
  errors_ = 0;  // the error bits clear when they are read
  if (line_->rx_ready()) v |= lsr::data_ready;
  if (line_->tx_holding_empty()) {
    v |= lsr::thre;
    if (line_->tx_empty()) v |= lsr::temt;
  }
  return v;
}

uint8_t Uart8250::modem_status() {
  const uint8_t lines = line_->modem_lines() & 0xF0;
  const uint8_t changed = lines ^ msr_seen_;
  uint8_t deltas = 0;
  if (changed & modem::cts) deltas |= 0x01;
  if (changed & modem::dsr) deltas |= 0x02;
  if ((changed & modem::ri) && !(lines & modem::ri)) deltas |= 0x04;  // trailing edge
  if (changed & modem::dcd) deltas |= 0x08;
  msr_seen_ = lines;
  return lines | deltas;
}

}  // namespace platform::serial
