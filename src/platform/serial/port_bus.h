// The I/O port bus of the PC, as far as serial ports need it: byte and word accesses to
// port addresses, each handed to the device that answers at that address. A port that
// nothing answers reads 0xFF (the floating bus) and swallows writes.
#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/clock/clock.h"

namespace platform::serial {

inline constexpr int kPortSpan = 8;  // a UART answers at base + 0 to base + 7

// What a wait is for: the transmitter (CTS and the transmitter's state), the receiver,
// or either. A wait that watches only what its step acts on never wakes for the rest
// (a byte that arrives while the program is sending stays unread and must not keep
// waking it).
enum class Await { send, receive, any };

// What a wait for a device's next event should watch: a descriptor (or -1) and a
// deadline by which its state must be looked at again.
struct WaitHint {
  int fd = -1;
  short events = 0;
  int64_t deadline_us = kForever;
};

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t read(int offset) = 0;  // offset 0 to 7 from the base address
  virtual void write(int offset, uint8_t value) = 0;
  virtual WaitHint wait_hint(Await what) = 0;
  // A device that has failed: its German description; nullptr while it works.
  virtual const char* fault() const { return nullptr; }
};

uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);
// A 16-bit output: the low byte goes to port, the high byte to port + 1.
void outport(uint16_t port, uint16_t value);

// Devices attached here answer at base to base + 7 until detached (the bus does not own
// them). Bases that nobody attached are served by the COM port table, which opens its
// ports on first use.
void attach(uint16_t base, PortDevice& device);
// Detaches the device at base, if it is `device` (any device when nullptr).
void detach(uint16_t base, const PortDevice* device = nullptr);
PortDevice* device_at(uint16_t port);

// Records every access on the bus while it lives (for tests and diagnostics). A word
// output shows as its two byte writes, both marked `word`.
struct BusAccess {
  bool write = false;
  uint16_t port = 0;
  uint8_t value = 0;
  bool word = false;
  bool operator==(const BusAccess&) const = default;
};
std::ostream& operator<<(std::ostream& os, const BusAccess& a);
class BusRecording {
 public:
  BusRecording();
  ~BusRecording();
  BusRecording(const BusRecording&) = delete;
  BusRecording& operator=(const BusRecording&) = delete;
  const std::vector<BusAccess>& accesses() const { return accesses_; }
  void add(const BusAccess& a) { accesses_.push_back(a); }

 private:
  std::vector<BusAccess> accesses_;
  BusRecording* previous_ = nullptr;
};

}  // namespace platform::serial
