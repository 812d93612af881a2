/*
 * Routes byte and word port accesses to the device that covers the address, and reports each one
 * to the current recording if there is one. An address is split into a device base and a register
 * offset. Attached devices are looked up before the COM table, so they can stand in for a real
 * port. Without a device, writes vanish and reads give 0xFF, yet both are still recorded.
 */
#include "platform/serial/port_bus.h"

#include <cstdio>
#include <map>

#include "platform/serial/com_ports.h"

namespace platform::serial {
namespace {
constexpr uint8_t kFloatingBus = 0xFF;

std::map<uint16_t, PortDevice*>& attached() {
  static std::map<uint16_t, PortDevice*> devices;
  return devices;
}

BusRecording*& recording() {
  static BusRecording* r = nullptr;
  return r;
}

void record(bool write, uint16_t port, uint8_t value, bool word) {
  if (recording()) recording()->add({write, port, value, word});
}

// The mask clears the register bits, which requires kPortSpan to be a power of two.
uint16_t base_of(uint16_t port) { return static_cast<uint16_t>(port & ~(kPortSpan - 1)); }

void write_byte(uint16_t port, uint8_t value, bool word) {
  record(true, port, value, word);
  if (PortDevice* d = device_at(port)) d->write(port - base_of(port), value);
}
}  // namespace

PortDevice* device_at(uint16_t port) {
  const uint16_t base = base_of(port);
  if (auto it = attached().find(base); it != attached().end()) return it->second;
  return com_device(base);
}

void attach(uint16_t base, PortDevice& device) { attached()[base_of(base)] = &device; }
void detach(uint16_t base, const PortDevice* device) {
  auto it = attached().find(base_of(base));
  // A given device is removed only if it still holds the base, so a late detach cannot remove its
  // successor; nullptr removes whichever is there.
  if (it != attached().end() && (device == nullptr || it->second == device)) attached().erase(it);
}

uint8_t inportb(uint16_t port) {
  PortDevice* d = device_at(port);
  const uint8_t value = d ? d->read(port - base_of(port)) : kFloatingBus;
  record(false, port, value, false);
  return value;
}

void outportb(uint16_t port, uint8_t value) { write_byte(port, value, false); }

// Low byte first: 0x1234 to port 0x3F8 writes 0x34 there, then 0x12 to 0x3F9.
void outport(uint16_t port, uint16_t value) {
  write_byte(port, static_cast<uint8_t>(value & 0xFF), true);
  write_byte(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8), true);
}

std::ostream& operator<<(std::ostream& os, const BusAccess& a) {
  char text[40];
  std::snprintf(text, sizeof text, "%s 0x%03X %s 0x%02X%s", a.write ? "out" : "in", a.port,
                a.write ? "<-" : "->", a.value, a.word ? " (word)" : "");
  return os << text;
}

BusRecording::BusRecording() : previous_(recording()) { recording() = this; }
BusRecording::~BusRecording() { recording() = previous_; }

}  // namespace platform::serial
