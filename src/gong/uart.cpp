// The UART at register level, through the port bus: the same accesses, in the same
// order, as on the PC's 8250 (see platform/serial for what answers them).
#include "gong/uart.h"

#include "platform/dos.h"
#include "platform/serial/com_ports.h"
#include "platform/serial/port_bus.h"
#include "platform/serial/port_wait.h"
#include "platform/serial/serial_line.h"
#include "platform/serial/uart_registers.h"

namespace gong {
namespace {
using namespace platform::serial;

constexpr uint8_t kTransmitterIdle = lsr::thre | lsr::temt;
// The most bytes a receiver can hold (a tty's receive queue): emptying it stops there,
// so a port that reads all ones ends the set-up instead of keeping it busy for ever.
constexpr int kMaxDropped = 4096;
}  // namespace

uint16_t com_adr(uint8_t co) {
  return peek_word(kBiosSegment, static_cast<uint16_t>(2 * (co - 49)));
}

uint8_t com_init(uint16_t adr) {
  outportb(adr + reg::lcr, kDlab);
  outport(adr + reg::data, kDivisor300Baud);
  outportb(adr + reg::lcr, 0x00);
  outportb(adr + reg::lcr, kFormat8N1);
  for (int dropped = 0; dropped < kMaxDropped && (inportb(adr + reg::lsr) & lsr::data_ready);
       ++dropped)
    inportb(adr + reg::data);
  outportb(adr + reg::mcr, modem::rts_out);
  return inportb(adr + reg::lsr);
}

bool tx_ready(uint16_t adr) {
  if (!(inportb(adr + reg::msr) & modem::cts)) return false;
  return (inportb(adr + reg::lsr) & kTransmitterIdle) == kTransmitterIdle;
}

void tx_put(uint16_t adr, uint8_t byte) { outportb(adr + reg::data, byte); }

bool rx_ready(uint16_t adr) { return (inportb(adr + reg::lsr) & lsr::data_ready) != 0; }

uint8_t rx_get(uint16_t adr) { return inportb(adr + reg::data); }

void rts_on(uint16_t adr) { outportb(adr + reg::mcr, modem::rts_out); }

void rts_off(uint16_t adr) { outportb(adr + reg::mcr, 0x00); }

void tx_wait(uint16_t adr) { wait_for_port(adr, Await::send); }
void rx_wait(uint16_t adr) { wait_for_port(adr, Await::receive); }

const char* uart_fault(uint16_t adr) {
  PortDevice* device = device_at(adr);
  return device ? device->fault() : nullptr;
}

void init_error_screen(uint8_t status, const char* reason) {
  dos::textcolor(dos::kBlack);
  dos::textbackground(dos::kLightGray);
  dos::window(1, 1, 80, 25);
  dos::clrscr();
  dos::stdout_printf("\r\n\n\n\n\n\n\n\n  Irgend etwas stimmt nicht bei der Initialisierung");
  dos::stdout_printf("            \r\n\n  des COM-Port's -->Status: %X jetzt!", status);
  dos::stdout_printf("          \r\n\n\n  Man muß abbrechen! WEITER MIT BELIEBIGER TASTE!");
  if (reason) dos::stdout_printf("\r\n\n  %s", reason);
  dos::getch();
}

}  // namespace gong
