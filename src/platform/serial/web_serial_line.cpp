#include "platform/serial/web_serial_line.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace platform::serial {
namespace {
// While CTS stays off, the page looks at it again and again: close together for a
// millisecond, as a gong is busy with a byte for less, then further apart up to 20 ms (as
// on a real device).
constexpr int64_t kCtsCloseLooksUs = 1'000;
constexpr int64_t kCtsLooksApartUs = 20'000;

// clang-format off
EM_JS(int, web_serial_present, (), { return Module.tuergongSerial.present() ? 1 : 0; });
EM_JS(void, web_port_shown_js, (int n, int kind), {
  if (Module.tuergongPortShown) Module.tuergongPortShown(n, kind);
});
EM_ASYNC_JS(void, web_serial_restart, (), { await Module.tuergongSerial.restart(); });
EM_ASYNC_JS(void, web_serial_open, (int baud, int data_bits, int stop_bits, int parity), {
  await Module.tuergongSerial.open(baud, data_bits, stop_bits, parity);
});
EM_ASYNC_JS(void, web_serial_close, (), { await Module.tuergongSerial.close(); });
EM_ASYNC_JS(void, web_serial_signals, (int rts, int dtr), {
  await Module.tuergongSerial.setSignals(rts !== 0, dtr !== 0);
});
// Bits: 1 CTS, 2 DSR, 4 RI, 8 DCD.
EM_ASYNC_JS(int, web_serial_modem_lines, (), { return await Module.tuergongSerial.modemLines(); });
// The modem lines the page looked at as the program's last wait ended, or -1 (below).
EM_JS(int, web_serial_looked, (), {
  const bits = Module.tuergongSerial.looked;
  Module.tuergongSerial.looked = -1;
  return bits;
});
// The coming wait, once it is past free_at_ms (the page's clock), looks at CTS and goes on
// while it is off: looks close together for close_ms, then further apart up to max_ms.
EM_JS(void, web_serial_watch_cts, (double free_at_ms, double close_ms, double max_ms), {
  Module.tuergongSerial.watchCts = { freeAtMs: free_at_ms, closeMs: close_ms, maxMs: max_ms };
});
EM_JS(int, web_serial_rx_count, (), { return Module.tuergongSerial.rx.length; });
EM_JS(int, web_serial_rx_take, (), { return Module.tuergongSerial.rx.shift(); });
EM_JS(int, web_serial_take_errors, (), { return Module.tuergongSerial.takeErrors(); });
EM_JS(int, web_serial_writing, (), { return Module.tuergongSerial.writing ? 1 : 0; });
// When the last write resolved, on the program's clock (microseconds).
EM_JS(double, web_serial_written_us, (), { return Module.tuergongSerial.writtenAtMs * 1000; });
EM_JS(void, web_serial_put, (int byte), { Module.tuergongSerial.put(byte); });
EM_JS(char*, web_serial_fault, (), {
  const f = Module.tuergongSerial.fault;
  if (!f) return 0;
  const n = lengthBytesUTF8(f) + 1;
  const p = _malloc(n);
  stringToUTF8(f, p, n);
  return p;
});
// clang-format on
}  // namespace

bool web_serial_available() { return web_serial_present() != 0; }

void web_port_shown(int n, int kind) { web_port_shown_js(n, kind); }

WebSerialLine::~WebSerialLine() { web_serial_close(); }

// Copies the page's fault text after an awaited call; no text clears the old fault. The page's
// code allocates the string with malloc, so it is freed here, and freeing null does nothing.
void WebSerialLine::take_fault() {
  char* f = web_serial_fault();
  fault_ = f ? f : "";
  std::free(f);
}

void WebSerialLine::restart() {
  web_serial_restart();
  take_fault();
}

void WebSerialLine::set_line(uint16_t divisor, uint8_t format) {
  lines_ = 0;
  held_busy_ = false;
  const uint32_t baud = kUartClockBaud / (divisor ? divisor : 65536u);
  const int parity = !(format & 0x08) ? 0 : (format & 0x10) ? 2 : 1;  // none, odd, even
  web_serial_open(static_cast<int>(baud), 5 + (format & 0x03), (format & 0x04) ? 2 : 1, parity);
  take_fault();
  char_us_ = char_time_us(divisor, format);
}

void WebSerialLine::set_modem_control(uint8_t mcr) {
  if (!fault_.empty()) return;
  web_serial_signals(mcr & modem::rts_out, mcr & modem::dtr_out);
  take_fault();
}

// Each look at the modem lines is a round trip through the browser. While the last byte
// is still on its way the transmitter cannot take the next one, whatever CTS says, so the
// lines of the last look serve then and CTS is looked at anew once the transmitter is
// free: one look for each byte. The line status read after such an answer still reports
// the transmitter busy (as it was at the answer), so that a byte never goes out on a look
// made before the one ahead of it had left.
uint8_t WebSerialLine::modem_lines() {
  if (!fault_.empty()) return 0;
  if (!transmitter_idle()) {
    held_busy_ = true;
    return lines_;
  }
  held_busy_ = false;
  int bits = web_serial_looked();
  if (bits < 0) bits = web_serial_modem_lines();
  take_fault();
  lines_ = 0;
  if (bits & 1) lines_ |= modem::cts;
  if (bits & 2) lines_ |= modem::dsr;
  if (bits & 4) lines_ |= modem::ri;
  if (bits & 8) lines_ |= modem::dcd;
  return lines_;
}

bool WebSerialLine::rx_ready() { return web_serial_rx_count() > 0; }

uint8_t WebSerialLine::rx_take() {
  // Taking from an empty queue would yield undefined in JavaScript, so the count is checked first.
  return rx_ready() ? static_cast<uint8_t>(web_serial_rx_take()) : 0;
}

uint8_t WebSerialLine::take_errors() { return static_cast<uint8_t>(web_serial_take_errors()); }

bool WebSerialLine::tx_holding_empty() { return !web_serial_writing(); }

bool WebSerialLine::tx_empty() {
  if (std::exchange(held_busy_, false)) return false;
  return transmitter_idle();
}

bool WebSerialLine::transmitter_idle() {
  if (web_serial_writing()) return false;
  return clock_.now_us() >= static_cast<int64_t>(web_serial_written_us()) + char_us_;
}

void WebSerialLine::tx_put(uint8_t byte) {
  if (fault_.empty()) web_serial_put(byte);
}

// The page wakes the program when a write resolves and when bytes arrive; what only time
// brings is the moment the last byte has left, and CTS, which no event announces: the
// page looks at it from then on while the program waits, and wakes the program once it
// is on (or for a key, or bytes that arrived).
WaitHint WebSerialLine::wait_hint(Await what) {
  WaitHint h;
  if (!fault_.empty()) return h;
  const int64_t now = clock_.now_us();
  if (what != Await::send && rx_ready()) h.deadline_us = now;
  if (what != Await::receive && !web_serial_writing()) {
    const int64_t gone = static_cast<int64_t>(web_serial_written_us()) + char_us_;
    const int64_t free_at = std::max(gone, now);
    h.deadline_us = std::min(h.deadline_us, free_at);
    const auto ms = [](int64_t us) { return static_cast<double>(us) / 1000.0; };
    web_serial_watch_cts(ms(free_at), ms(kCtsCloseLooksUs), ms(kCtsLooksApartUs));
  }
  return h;
}

}  // namespace platform::serial
