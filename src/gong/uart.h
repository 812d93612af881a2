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

// Blocks until the port or the keyboard may have something new, or until the deadline:
// the wait of one idle turn of an exchange loop (never a spin). On the simulated line it
// ends at the line's next event (in tests, virtual time jumps there); on a device it
// watches the device for input and looks again after a few ms while CTS is off or the
// transmitter is busy, which no descriptor announces.
void uart_wait(uint16_t adr, int64_t deadline_us);
// A device that failed (unplugged adapter, I/O error): its German description, or
// nullptr while the port works. A failed device reads like a missing UART (every
// register all ones, so com_init gives 0xFF); the next com_init opens it anew.
const char* uart_fault(uint16_t adr);

// The initialisation error screen for a set-up whose status is not 0x60; waits for a key.
void init_error_screen(uint8_t status);

}  // namespace gong
