// The serial port's UART at register level: base address from the COM port table,
// set-up to 300 baud 8N1 with RTS on, and the byte operations of the exchange. None of
// them waits; waiting is the caller's loop, which also watches the keyboard.
#pragma once
#include <cstdint>

namespace gong {

// The line status after a good set-up: both transmitter registers empty, nothing received,
// no error.
inline constexpr uint8_t kInitOk = 0x60;

uint16_t com_adr(uint8_t co);    // co '1' to '4'; 0 when the PC has no such port
uint8_t com_init(uint16_t adr);  // the line status after set-up; kInitOk is good
bool tx_ready(uint16_t adr);     // CTS set, then transmitter holding and shift register empty
void tx_put(uint16_t adr, uint8_t byte);
bool rx_ready(uint16_t adr);  // a received byte waits
uint8_t rx_get(uint16_t adr);
void rts_on(uint16_t adr);
void rts_off(uint16_t adr);

// The wait of one idle turn of an exchange loop (never a spin): blocks until tx_ready
// (tx_wait) or rx_ready (rx_wait) may have become true, or a key may be waiting, and
// wakes for nothing else: a byte that arrives during the send pass does not end
// tx_wait. On the simulated line they end at the line's next event (in tests, virtual
// time jumps there); on a device, tx_wait ends at the moment the last byte has left the
// wire by the line's rate, or looks again after a short while while CTS is off (no
// descriptor announces CTS), and rx_wait watches the device for input.
void tx_wait(uint16_t adr);
void rx_wait(uint16_t adr);
// A device that failed (unplugged adapter, I/O error): its German description, or
// nullptr while the port works. A failed device reads like a missing UART (every
// register all ones, so com_init gives 0xFF); the next com_init opens it anew.
const char* uart_fault(uint16_t adr);

// The initialisation error screen for a set-up whose status is not 0x60; waits for a key.
// A device that could not be set up (uart_fault) adds its reason and remedy as one more
// line below the three texts.
void init_error_screen(uint8_t status, const char* reason = nullptr);

}  // namespace gong
