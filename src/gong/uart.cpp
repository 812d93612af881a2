// The UART at register level, through the port bus: the same accesses, in the same
// order, as on the PC's 8250 (see platform/serial for what answers them).
#include "gong/uart.h"

#include "platform/dos.h"
#include "platform/serial/com_ports.h"
#include "platform/serial/port_bus.h"

namespace gong {
namespace {
using platform::serial::inportb;
using platform::serial::outport;
using platform::serial::outportb;

constexpr uint16_t kBiosSegment = 0x40;
// Register offsets from the base address.
constexpr uint16_t kData = 0, kLineControl = 3, kModemControl = 4, kLineStatus = 5,
                   kModemStatus = 6;
constexpr uint8_t kDataReady = 0x01, kTransmitterIdle = 0x60, kCts = 0x10;
constexpr uint8_t kDlabOn = 0x80, kFormat8N1 = 0x03, kRtsOn = 0x02, kRtsOff = 0x00;
constexpr uint16_t kDivisor300 = 0x0180;
// The most bytes a receiver can hold (a tty's receive queue): emptying it stops there,
// so a port that reads all ones ends the set-up instead of keeping it busy for ever.
constexpr int kMaxDropped = 4096;
}  // namespace

uint16_t com_adr(uint8_t co) {
  return platform::serial::peek_word(kBiosSegment, static_cast<uint16_t>(2 * (co - 49)));
}

uint8_t com_init(uint16_t adr) {
  outportb(adr + kLineControl, kDlabOn);
  outport(adr + kData, kDivisor300);
  outportb(adr + kLineControl, 0x00);
  outportb(adr + kLineControl, kFormat8N1);
  for (int dropped = 0; dropped < kMaxDropped && (inportb(adr + kLineStatus) & kDataReady);
       ++dropped)
    inportb(adr + kData);
  outportb(adr + kModemControl, kRtsOn);
  return inportb(adr + kLineStatus);
}

bool tx_ready(uint16_t adr) {
  if (!(inportb(adr + kModemStatus) & kCts)) return false;
  return (inportb(adr + kLineStatus) & kTransmitterIdle) == kTransmitterIdle;
}

void tx_put(uint16_t adr, uint8_t byte) { outportb(adr + kData, byte); }

bool rx_ready(uint16_t adr) { return inportb(adr + kLineStatus) & kDataReady; }

uint8_t rx_get(uint16_t adr) { return inportb(adr + kData); }

void rts_on(uint16_t adr) { outportb(adr + kModemControl, kRtsOn); }

void rts_off(uint16_t adr) { outportb(adr + kModemControl, kRtsOff); }

namespace {
void uart_wait(uint16_t adr, platform::serial::Await what) {
  platform::serial::PortDevice* device = platform::serial::device_at(adr);
  if (!device) {
    dos::wait_for_event(platform::kForever);
    return;
  }
  const platform::serial::WaitHint hint = device->wait_hint(what);
  if (hint.fd < 0) {
    dos::wait_for_event(hint.deadline_us);
    return;
  }
  const pollfd fds[] = {{hint.fd, hint.events, 0}};
  dos::wait_for_event(hint.deadline_us, fds);
}
}  // namespace

void tx_wait(uint16_t adr) { uart_wait(adr, platform::serial::Await::send); }
void rx_wait(uint16_t adr) { uart_wait(adr, platform::serial::Await::receive); }

const char* uart_fault(uint16_t adr) {
  platform::serial::PortDevice* device = platform::serial::device_at(adr);
  return device ? device->fault() : nullptr;
}

void init_fehler(uint8_t status) {
  dos::textcolor(0);
  dos::textbackground(7);
  dos::window(1, 1, 80, 25);
  dos::clrscr();
  dos::stdout_printf("\r\n\n\n\n\n\n\n\n  Irgend etwas stimmt nicht bei der Initialisierung");
  dos::stdout_printf("            \r\n\n  des COM-Port's -->Status: %X jetzt!", status);
  dos::stdout_printf("          \r\n\n\n  Man muß abbrechen! WEITER MIT BELIEBIGER TASTE!");
  dos::getch();
}

}  // namespace gong
