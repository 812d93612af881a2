// The exchange: the phases of storing and of reading, the send and receive passes with
// the keyboard looked at in every turn, and the final wait.
#include "gong/gong_xfer.h"

#include <span>

#include "gong/gong_block.h"
#include "gong/gong_texts.h"
#include "gong/uart.h"
#include "model/store.h"
#include "platform/disk/emergency_copy.h"
#include "platform/dos.h"
#include "platform/keyboard/keyboard.h"
#include "platform/serial/com_ports.h"

namespace gong {
using namespace dos;
using screens::Result;
namespace key = platform::key;

namespace {

// How a pass or a wait in it ended.
enum class PassEnd {
  done,           // the pass is complete
  full,           // rxdat is full and the answer has not ended
  cancelled,      // ESC
  device_failed,  // the port failed
};

// A key stops the exchange: ESC ends it, any other code beeps and the next is awaited.
bool key_stops() {
  if (!kbhit()) return false;
  while (getch() != key::Esc) refusal_beep();
  return true;
}

// One turn after another until `ready` holds: the keyboard first, then the UART, then a
// blocking wait on the keyboard and on what `ready` looks at (`wait`). A device that
// fails reads like a UART that is always ready, so its health is looked at right after
// its status.
template <typename Ready, typename Wait>
PassEnd wait_until(uint16_t adr, Ready ready, Wait wait) {
  while (true) {
    if (key_stops()) return PassEnd::cancelled;
    const bool ready_now = ready();
    if (uart_fault(adr) != nullptr) return PassEnd::device_failed;
    if (ready_now) return PassEnd::done;
    wait();
  }
}

// A pass that ran to its end on a device that failed on the way carries no answer.
PassEnd checked_end(uint16_t adr, PassEnd e) {
  return (e == PassEnd::done || e == PassEnd::full) && uart_fault(adr) != nullptr
             ? PassEnd::device_failed
             : e;
}

void hex_field(int colour) {
  window(4, 12, 30, 12);
  textcolor(colour);
  textbackground(kBlack);
  clrscr();
}

void hex_field_done() {
  hex_field(kLightGreen);
  cputs("\r fertig");
}

// Sends txdat from entry 0 until the block's end: in store mode the byte after the first
// 0xFF, in read mode the byte 0xC0.
PassEnd send_pass(uint16_t adr, const Buffer& txdat, bool reading) {
  bool after_end = false;
  for (int index = 0; index < kBufferSize; ++index) {
    const PassEnd e = wait_until(
        adr, [adr] { return tx_ready(adr); }, [adr] { tx_wait(adr); });
    if (e != PassEnd::done) return e;
    const uint8_t byte = txdat[index];
    cprintf("%.2X ", byte);
    tx_put(adr, byte);
    if (reading) {
      if (byte == kReadMarker) return PassEnd::done;
    } else {
      if (after_end) return PassEnd::done;
      if (byte == kEndMarker) after_end = true;
    }
  }
  return PassEnd::done;
}

// Receives into rxdat from `index` on until the byte after the first 0xFF, holding the
// gong with RTS off while a byte is taken; bytes that wait back to back are taken without
// raising RTS. Leaves `index` behind the last byte stored; never stores past rxdat.
PassEnd receive_pass(uint16_t adr, Buffer& rxdat, int& index) {
  bool after_end = false;
  while (true) {
    const PassEnd e = wait_until(
        adr, [adr] { return rx_ready(adr); }, [adr] { rx_wait(adr); });
    if (e != PassEnd::done) return e;
    rts_off(adr);
    do {
      const uint8_t byte = rx_get(adr);
      rxdat[index++] = byte;
      cprintf("%.2X ", byte);
      if (after_end) return PassEnd::done;  // RTS stays off
      if (byte == kEndMarker) after_end = true;
      if (index == kBufferSize) return PassEnd::full;  // RTS stays off: the gong is held
    } while (rx_ready(adr));
    rts_on(adr);
  }
}

// Read key codes until ESC; every other code beeps.
Result wait_for_esc() {
  while (getch() != key::Esc) refusal_beep();
  return Result::redraw;
}

// A pass that did not complete: ESC ends at once, a failed port is reported first.
Result broken_off(uint16_t adr, PassEnd e) {
  if (e == PassEnd::device_failed) {
    message_device_failed(uart_fault(adr));
    return wait_for_esc();
  }
  return Result::redraw;
}

Result store_and_check(uint16_t adr) {
  Buffer txdat{}, rxdat{};
  message_send_store();
  store_block(txdat);
  delay(200);
  hex_field(kLightRed);
  if (const PassEnd e = checked_end(adr, send_pass(adr, txdat, false)); e != PassEnd::done)
    return broken_off(adr, e);

  message_receive_compare();
  rxdat[0] = kStart1;
  rxdat[1] = kStart2;
  rxdat[2] = kStart3;
  int index = 3;
  hex_field(kLightGreen);
  const PassEnd e = checked_end(adr, receive_pass(adr, rxdat, index));
  if (e == PassEnd::cancelled || e == PassEnd::device_failed) return broken_off(adr, e);
  hex_field_done();

  const auto answer = std::span<const uint8_t>(rxdat).subspan(3, static_cast<size_t>(index - 3));
  if (e == PassEnd::done && answer_usable(answer) && matches_block(rxdat, txdat)) {
    message_all_ok();
    platform::serial::note_transfer_succeeded();
  } else {
    message_mismatch();
  }
  return wait_for_esc();
}

Result read_only(uint16_t adr) {
  Buffer txdat{}, rxdat{};
  message_send_read();
  read_request(txdat);
  delay(200);
  hex_field(kLightRed);
  if (const PassEnd e = checked_end(adr, send_pass(adr, txdat, true)); e != PassEnd::done)
    return broken_off(adr, e);

  message_receive_read();
  int index = 0;
  const auto old_rest = model::rest;  // put back if the answer is not taken over
  model::rest = "aus dem Gong";
  hex_field(kLightGreen);
  const PassEnd e = checked_end(adr, receive_pass(adr, rxdat, index));
  if (e == PassEnd::cancelled || e == PassEnd::device_failed) {
    model::rest = old_rest;  // nothing was taken over: the panel names the melody shown
    return broken_off(adr, e);
  }
  hex_field_done();

  const auto answer = std::span<const uint8_t>(rxdat).first(static_cast<size_t>(index));
  if (e == PassEnd::done && answer_usable(answer)) {
    // The melody it replaces, as it stood before F5, is kept when it was unsaved.
    platform::emergency_copy_keep();
    take_over(answer);
    model::melody_settled();  // the melody is in the gong: reading it back loaded it
    message_taken_over();
    platform::serial::note_transfer_succeeded();
  } else {
    model::rest = old_rest;
    message_unusable();
  }
  return wait_for_esc();
}

}  // namespace

Result gong_xfer(uint16_t adr, Mode bb) {
  return bb == Mode::store_and_check ? store_and_check(adr) : read_only(adr);
}

}  // namespace gong
